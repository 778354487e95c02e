#include "document/TransferAll.h"

#include "document/ConfigDocument.h"
#include "shell/Messages.h"
#include "shell/Progress.h"

namespace ferrolyn {

namespace {
TransferHostLookup& Lookup() {
    static TransferHostLookup lookup;
    return lookup;
}
}  // namespace

void SetTransferHostLookup(TransferHostLookup lookup) { Lookup() = std::move(lookup); }

TransferAllHost* TransferHostOf(ConfigDocument& document) { return Lookup() ? Lookup()(document) : nullptr; }

int PushAll(TransferAllHost& host) {
    host.ClearErrorLog();
    const std::string text = "Writing data in " + host.Title() + " to TW4-1000";
    if (!host.RunOnlineCheck(true)) return 0;

    ConfigDocument& doc = host.Document();
    std::unique_ptr<IProgress> progress = host.CreateProgress(text);
    progress->SetRange(0, doc.GetTotalParamCount());
    progress->SetStep(1);
    for (const auto& d : doc.Directories())
        if (DownloadDirectory(host, *d, progress.get()) == 0) return 0;

    progress->SetRange(100, 100);
    progress->SetText("Tarnwick is checking your entries...");
    const int verified = host.Logout();
    progress->SetText(verified ? kDownloadCompleteText : kNotVerifiedText);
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
    for (const auto& d : doc.Directories())
        if (UploadDirectory(host, *d, progress.get()) == 0) return 0;
    host.UpdateAllViews();
    return 1;
}

void OnReadAll(TransferAllHost& host) {
    if (!host.EnsureOnline(false)) return;
    if (!PullAll(host)) return;
    host.UpdateAllViews();
    host.Document().Modify(true);
}

void OnDumpAll(TransferAllHost& host) {
    if (!host.EnsureOnline(false)) return;
    if (host.ConfirmWrites() && host.AskYesNo(kConfirmWriteText) != IDYES) return;
    if (!PushAll(host)) return;
    host.Logout();
    host.UpdateAllViews();
    host.Document().Modify(true);
    host.Connect(false, false);
}

}  // namespace ferrolyn
