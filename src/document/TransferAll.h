#pragma once
// Pull All and Push All: every directory of a configuration document read
// from or written to its controller under one progress window, after the
// online check; Push All then logs out so that the controller verifies the
// new configuration. Display-free: the wx document supplies a
// TransferAllHost and calls these from its command handlers.
#include <functional>
#include <memory>
#include <string>

#include "document/DirectoryTransfer.h"

namespace ferrolyn {

class IProgress;

class TransferAllHost : public TransferHost {
public:
    // The document's title, as the progress texts name it.
    virtual std::string Title() = 0;
    // The online check of the document's addresses (full: arms in use must
    // have an address and the link level is read).
    virtual bool RunOnlineCheck(bool fullCheck) = 0;
    virtual std::unique_ptr<IProgress> CreateProgress(const std::string& caption) = 0;
    virtual void ClearErrorLog() = 0;
    // The document's link operations.
    virtual bool EnsureOnline(bool quiet) = 0;
    virtual int Connect(bool quick, bool checkOnline) = 0;
    virtual int Logout() = 0;
    // The general option ConfirmWrites and its Yes/No question; IDYES or IDNO.
    virtual bool ConfirmWrites() = 0;
    virtual int AskYesNo(const std::string& text) = 0;
    virtual void UpdateAllViews() = 0;
};

constexpr const char* kConfirmWriteText = "You are currently online; are you sure you want to modify the device?";
// A silent run's reason when it declined that question.
constexpr const char* kConfirmWriteSilentText =
    "The controller was not changed: the option \"When online, prompt for confirmation before making changes\" "
    "(ConfirmWrites) is set, and a silent run answers No to its question.";
constexpr const char* kPushCompleteText = "Download Complete!";
constexpr const char* kNotVerifiedText = "Tarnwick did not confirm the new configuration!";
// A run in which the controller sent replies nobody asked for: which reply
// answered which command is not known, so neither is the outcome.
constexpr const char* kUnaskedPushText =
    "The controller sent replies nobody asked for, so its replies may not answer the commands they were taken "
    "for: the values written may not be as reported. The error log names them; pull the configuration to see what "
    "the controller holds.";
constexpr const char* kUnaskedPullText =
    "The controller sent replies nobody asked for, so its replies may not answer the commands they were taken "
    "for: the values the error log names may be wrong.";

// The ConfirmWrites question before anything is written to the controller:
// true when the write may go on (the option is off, or the user said Yes).
// A silent run prints the question and declines it with its reason, since
// nobody is there to answer and the controller is a live one.
bool WriteConfirmed(TransferAllHost& host);

// 1 done, 0 stopped (failed online check, Cancel, lost link). `verified`,
// when given, tells whether the controller confirmed the new configuration.
int PushAll(TransferAllHost& host, bool* verified = nullptr);
int PullAll(TransferAllHost& host);

// The command handlers: the link check, the question, the transfer, the
// second logout, the refresh, the modified flag and the reconnect. True when
// the transfer ran to its end (a push also confirmed by the controller) and
// every reply came to a command that asked for it.
bool OnReadAll(TransferAllHost& host);
bool OnDumpAll(TransferAllHost& host);

// Tells the user, in a box that outlives the progress window, that the
// controller did not confirm what was pushed.
void ReportNotVerified();

}  // namespace ferrolyn
