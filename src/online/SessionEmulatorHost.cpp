/*
 * Answers a terminal's document questions through a configuration document's session; Push All and
 * Pull All fail on any new error-log line and, in console mode, print those lines.
 */
#include "online/SessionEmulatorHost.h"

#include "document/ConfigSession.h"
#include "document/DocumentTransferHost.h"
#include "document/TransferAll.h"
#include "base/Messages.h"

namespace ferrolyn {

int SessionEmulatorHost::LinkState() { return session_.Document().GetLinkStateValue(); }

std::shared_ptr<TarnProtocol> SessionEmulatorHost::HoldProtocol() { return session_.Link().HoldProtocol(); }

int SessionEmulatorHost::StationAddress() { return session_.Document().GetStationAddress(); }

// Arm numbers are 1-based here and 0-based in the document: arm 1 reads entry 0.
int SessionEmulatorHost::ArmAddress(int arm) { return session_.Document().GetArmAddress(arm - 1); }

void SessionEmulatorHost::GoOffline() { session_.Link().LinkLost(); }

int SessionEmulatorHost::ErrorLines() {
    // A transfer host of another kind keeps no error log, so it counts as 0 lines and never marks
    // a transfer failed.
    auto* host = dynamic_cast<DocumentTransferHost*>(&session_.TransferHost());
    return host ? host->ErrorLinesLogged() : 0;
}

namespace {

// A silent run has no error-log window: a script learns which values failed
// from these lines, printed as the notes of a load are.
void PrintNewErrorLines(TransferHost& transfer, int from, const char* what) {
    auto* host = dynamic_cast<DocumentTransferHost*>(&transfer);
    // Prints nothing outside console mode, without an error-logging host, or when no line was
    // added since `from`.
    if (!ConsoleMode || !host || host->ErrorLinesLogged() <= from) return;
    PrintMessageLine(std::string(what) + " logged these errors:");
    const std::vector<std::string>& lines = host->ErrorLines();
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) PrintMessageLine(lines[i]);
}

}  // namespace

bool SessionEmulatorHost::PushAll() {
    const int failures = ErrorLines();
    const bool done = OnDumpAll(session_.TransferHost());
    // Printed whether or not the push ran to its end, since a push that stopped may still have
    // logged lines.
    PrintNewErrorLines(session_.TransferHost(), failures, "PUSH");
    return done && ErrorLines() == failures;
}

bool SessionEmulatorHost::PullAll() {
    const int failures = ErrorLines();
    const bool done = OnReadAll(session_.TransferHost());
    PrintNewErrorLines(session_.TransferHost(), failures, "PULL");
    return done && ErrorLines() == failures;
}

}  // namespace ferrolyn
