#include "online/SessionEmulatorHost.h"

#include "document/ConfigSession.h"
#include "document/DocumentTransferHost.h"
#include "document/TransferAll.h"

namespace ferrolyn {

int SessionEmulatorHost::LinkState() { return session_.Document().GetLinkStateValue(); }

std::shared_ptr<TarnProtocol> SessionEmulatorHost::HoldProtocol() { return session_.Link().HoldProtocol(); }

int SessionEmulatorHost::StationAddress() { return session_.Document().GetStationAddress(); }

int SessionEmulatorHost::ArmAddress(int arm) { return session_.Document().GetArmAddress(arm - 1); }

void SessionEmulatorHost::GoOffline() { session_.Link().LinkLost(); }

int SessionEmulatorHost::ErrorLines() {
    auto* host = dynamic_cast<DocumentTransferHost*>(&session_.TransferHost());
    return host ? host->ErrorLinesLogged() : 0;
}

bool SessionEmulatorHost::PushAll() {
    const int failures = ErrorLines();
    return OnDumpAll(session_.TransferHost()) && ErrorLines() == failures;
}

bool SessionEmulatorHost::PullAll() {
    const int failures = ErrorLines();
    return OnReadAll(session_.TransferHost()) && ErrorLines() == failures;
}

}  // namespace ferrolyn
