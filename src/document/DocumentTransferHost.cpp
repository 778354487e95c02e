/*
 * Carries out a transfer run's link work for a configuration document. Each command goes through
 * the document's current protocol object. Around every exchange, and once at the end of a run, the
 * host compares the protocol's count of unasked replies to flag which commands' values may not be
 * as reported. BeginRun resets that tracking and Exchange keeps the first and last command since
 * the line was last in step. EndRun settles the line and flags any stray frames that came late.
 * Link control, online checks and logout go to DocumentLink, and unset user hooks fall back to
 * ShowMessage or the default progress.
 */
#include "document/DocumentTransferHost.h"

#include "document/ConfigDocument.h"
#include "document/DocumentLink.h"
#include "link/OnlineCheck.h"
#include "link/TarnProtocol.h"
#include "base/CommLog.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

DocumentTransferHost::DocumentTransferHost(DocumentLink& link, const Dictionary* dictionary, DocumentKey key)
    : link_(link), dictionary_(dictionary), key_(key ? key : static_cast<DocumentKey>(&link.Document())) {}

ConfigDocument& DocumentTransferHost::Document() { return link_.Document(); }

TarnProtocol* DocumentTransferHost::Protocol() { return link_.Document().GetProtocol(); }

void DocumentTransferHost::SetAddress(int address) {
    if (TarnProtocol* p = Protocol()) p->SetAddress(address);
}

int DocumentTransferHost::Exchange(std::string_view command, std::string& reply) {
    TarnProtocol* p = Protocol();
    if (!p) return kNotSent;
    // The wait lets window messages through; keep the document's own object
    // alive should something release the link meanwhile.
    std::shared_ptr<TarnProtocol> hold;
    // The object is held only when it is the one the document's slot owns: the copy of the shared
    // pointer keeps it alive through Transact's wait.
    if (link_.Document().ProtocolSlot().get() == p) hold = link_.Document().ProtocolSlot();
    const unsigned unasked = p->UnaskedReplies();
    const int status = p->Transact(command, reply);
    // NoteUnasked runs before lastCommand_ moves on, so it sees the previous command as the last
    // one in step. Example: with commands A, B and C, where a stray frame turns up during C, the
    // log line names A to B before C, and the range then restarts at C.
    if (p->UnaskedReplies() != unasked) NoteUnasked(command);
    // Only the first command after BeginRun starts the range here; after NoteUnasked the range
    // already starts at the command that found the frame.
    if (firstInStep_.empty()) firstInStep_ = command;
    lastCommand_ = command;
    // The status passes through as it is, except that the protocol's kNotSent becomes the host's
    // own kNotSent.
    return status == TarnProtocol::kNotSent ? kNotSent : status;
}

void DocumentTransferHost::BeginRun() {
    unconfirmed_ = false;
    firstInStep_.clear();
    lastCommand_.clear();
}

void DocumentTransferHost::EndRun() {
    TarnProtocol* p = Protocol();
    if (!p) return;
    const unsigned unasked = p->UnaskedReplies();
    // Settle lets frames still on the line arrive after the last command. A rise in the count
    // flags the range up to the last command, and the empty `until` picks the end-of-run wording.
    p->Settle();
    if (p->UnaskedReplies() != unasked) NoteUnasked({});
}

void DocumentTransferHost::NoteUnasked(std::string_view until) {
    unconfirmed_ = true;
    // The first two letters of the last command choose the wording: DV, XR and PV read as values
    // read, and any other command as values written.
    const std::string_view word = std::string_view(lastCommand_).substr(0, 2);
    const char* done = word == "DV" || word == "XR" || word == "PV" ? "read" : "written";
    std::string line = "The controller sent replies nobody asked for: ";
    // No command had been sent yet, so the stray frame came before the one named by `until`.
    if (lastCommand_.empty()) {
        line += "one came before (" + std::string(until) + "), which was answered in step";
    } else if (until.empty()) {
        line += "the values " + std::string(done) + " from (" + firstInStep_ + ") to the last, (" + lastCommand_ +
                "), may not be as reported";
    } else {
        line += "the values " + std::string(done) + " from (" + firstInStep_ + ") to (" + lastCommand_ +
                "), before (" + std::string(until) + "), may not be as reported";
    }
    LogError(line);
    // The line is in step again from the command that found the frame.
    firstInStep_ = until;
}

int DocumentTransferHost::LastErrorNumber() {
    TarnProtocol* p = Protocol();
    return p ? p->GetErrorNumber() : 0;
}

bool DocumentTransferHost::LinkUp() {
    TarnProtocol* p = Protocol();
    // The link counts as up only with an open protocol object that has not gone silent; with no
    // object at all it is down.
    return p && p->IsOpen() && !p->LinkSilent();
}

void DocumentTransferHost::LinkLost() { link_.LinkLost(); }

int DocumentTransferHost::ReportError(std::string_view context, unsigned boxType) {
    // With a protocol object, the box text comes from its ErrorText for the context; without one,
    // the context is shown as it stands.
    if (TarnProtocol* p = Protocol()) return ShowMessage(p->ErrorText(context), boxType, 0);
    return ShowMessage(std::string(context), boxType);
}

void DocumentTransferHost::LogError(const std::string& line) {
    lines_.push_back(line);
    // Kept here for ErrorLinesLogged and ErrorLines, and also written to the shared error log
    // under this host's key.
    ferrolyn::LogError(line, key_);
}

bool DocumentTransferHost::CommLogOn() { return CommLog::Instance().LoggingOn(); }

std::string DocumentTransferHost::Title() { return title ? title() : std::string(); }

bool DocumentTransferHost::RunOnlineCheck(bool fullCheck) { return link_.RunOnlineCheck(fullCheck, false); }

std::unique_ptr<IProgress> DocumentTransferHost::CreateProgress(const std::string& caption) {
    return MakeProgress(createProgress, caption);
}

void DocumentTransferHost::ClearErrorLog() { ferrolyn::ClearErrorLog(); }

bool DocumentTransferHost::EnsureOnline(bool quiet) { return link_.EnsureOnline(quiet); }

int DocumentTransferHost::Connect(bool quick, bool checkOnline) { return link_.Connect(quick, checkOnline); }

int DocumentTransferHost::Logout() { return link_.Logout(); }

// An unset hook reads as off.
bool DocumentTransferHost::ConfirmWrites() { return confirmWrites && confirmWrites(); }

int DocumentTransferHost::AskYesNo(const std::string& text) {
    if (askYesNo) return askYesNo(text);
    return ShowMessage(text, MB_YESNO | MB_ICONQUESTION);
}

void DocumentTransferHost::UpdateAllViews() {
    if (updateAllViews) updateAllViews();
}

}  // namespace ferrolyn
