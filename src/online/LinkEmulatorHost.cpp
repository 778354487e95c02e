/*
 * Answers a terminal's document questions through a configuration document's link, and runs Push
 * All and Pull All through its transfer host.
 */
#include "online/LinkEmulatorHost.h"

#include "document/DocumentLink.h"
#include "document/DocumentTransferHost.h"
#include "document/TransferAll.h"

namespace ferrolyn {

int LinkEmulatorHost::LinkState() { return link_.Document().GetLinkStateValue(); }

std::shared_ptr<TarnProtocol> LinkEmulatorHost::HoldProtocol() { return link_.HoldProtocol(); }

int LinkEmulatorHost::StationAddress() { return link_.Document().GetStationAddress(); }

int LinkEmulatorHost::ArmAddress(int arm) { return link_.Document().GetArmAddress(arm - 1); }

void LinkEmulatorHost::GoOffline() { link_.OnOffline(); }

bool LinkEmulatorHost::PushAll() {
    // Success also needs an unchanged error-log count: 3 lines before and 4 after gives false
    // although the dump ran to its end.
    const int failures = transfer_.ErrorLinesLogged();
    return OnDumpAll(transfer_) && transfer_.ErrorLinesLogged() == failures;
}

bool LinkEmulatorHost::PullAll() {
    const int failures = transfer_.ErrorLinesLogged();
    return OnReadAll(transfer_) && transfer_.ErrorLinesLogged() == failures;
}

}  // namespace ferrolyn
