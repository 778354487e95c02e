/*
 * Runs whole-document transfers through a TransferAllHost. PushAll and PullAll pass every
 * directory in document order under one progress window, between BeginRun and EndRun, and stop at
 * the first directory that returns 0. After the directories, PushAll logs out, and the logout's
 * result says whether the controller confirmed. OnReadAll and OnDumpAll wrap these with the online
 * check, the write question and a refresh, and mark the document modified.
 */
#include "document/TransferAll.h"

#include "document/ConfigDocument.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

bool WriteConfirmed(TransferAllHost& host) {
    // With ConfirmWrites off, no question is asked and the write goes on.
    if (!host.ConfirmWrites()) return true;
    // In console mode nobody can answer, so both texts are printed and the write is declined.
    if (ConsoleMode) {
        PrintMessageLine(kConfirmWriteText);
        PrintMessageLine(kConfirmWriteSilentText);
        return false;
    }
    return host.AskYesNo(kConfirmWriteText) == IDYES;
}

int PushAll(TransferAllHost& host, bool* verified) {
    // Cleared first so that any early return leaves the push reported as unverified.
    if (verified) *verified = false;
    host.ClearErrorLog();
    const std::string text = "Writing data in " + host.Title() + " to TW4-1000";
    if (!host.RunOnlineCheck(true)) return 0;

    ConfigDocument& doc = host.Document();
    std::unique_ptr<IProgress> progress = host.CreateProgress(text);
    progress->SetRange(0, doc.GetTotalParamCount());
    progress->SetStep(1);
    host.BeginRun();
    for (const auto& d : doc.Directories())
        if (PushDirectory(host, *d, progress.get()) == 0) return 0;
    host.EndRun();

    progress->SetRange(100, 100);
    progress->SetText("Tarnwick is checking your entries...");
    // A non-zero logout result means the controller confirmed the configuration.
    const int confirmed = host.Logout();
    if (verified) *verified = confirmed != 0;
    // What the user is told about a configuration not confirmed comes after
    // the window closes, once every logout has had its say.
    if (confirmed && !host.RepliesUnconfirmed()) progress->SetText(kPushCompleteText);
    return 1;
}

int PullAll(TransferAllHost& host) {
    const std::string text = "Reading data to " + host.Title();
    if (!host.RunOnlineCheck(false)) return 0;

    ConfigDocument& doc = host.Document();
    std::unique_ptr<IProgress> progress = host.CreateProgress("Reading TW4-1000...");
    progress->SetText(text);
    progress->SetRange(0, doc.GetTotalParamCount());
    progress->SetStep(1);
    host.BeginRun();
    for (const auto& d : doc.Directories())
        if (PullDirectory(host, *d, progress.get()) == 0) return 0;
    host.EndRun();
    host.UpdateAllViews();
    return 1;
}

bool OnReadAll(TransferAllHost& host) {
    if (!host.EnsureOnline(false)) return false;
    if (!PullAll(host)) return false;
    host.UpdateAllViews();
    // The document is marked modified even when unasked replies follow, since the values were read
    // into it anyway.
    host.Document().Modify(true);
    if (host.RepliesUnconfirmed()) {
        ShowMessage(kUnaskedPullText);
        return false;
    }
    return true;
}

bool OnDumpAll(TransferAllHost& host) {
    if (!host.EnsureOnline(false)) return false;
    if (!WriteConfirmed(host)) return false;
    bool verified = false;
    if (!PushAll(host, &verified)) return false;
    // The second logout also stands in for a first one that the link lost:
    // it dials again, and what the controller then verifies counts.
    if (host.Logout() != 0) verified = true;
    host.UpdateAllViews();
    host.Document().Modify(true);
    // Reconnects after the logouts have ended the session.
    host.Connect(false, false);
    // This message is shown after the progress window has gone, so the user still sees it.
    if (!verified) ReportNotVerified();
    if (host.RepliesUnconfirmed()) {
        ShowMessage(kUnaskedPushText);
        return false;
    }
    return verified;
}

void ReportNotVerified() { ShowMessage(kNotVerifiedText); }

}  // namespace ferrolyn
