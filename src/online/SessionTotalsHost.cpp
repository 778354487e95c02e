/*
 * Gives the totals reader its document and link through a configuration document's session.
 */
#include "online/SessionTotalsHost.h"

#include "document/ConfigSession.h"
#include "base/Messages.h"

namespace ferrolyn {

std::optional<std::string> SessionTotalsHost::Query(const std::string& command) {
    return session_.Link().SendQuery(command, MB_OKCANCEL);
}

void SessionTotalsHost::SetStationAddress(int address) {
    // With no protocol held, the address change is skipped silently.
    if (const std::shared_ptr<TarnProtocol> protocol = session_.Link().HoldProtocol()) protocol->SetAddress(address);
}

// Arm 1 reads the document's arm entry 0.
int SessionTotalsHost::ArmAddress(int arm) { return session_.Document().GetArmAddress(arm - 1); }

int SessionTotalsHost::ArmCount() { return session_.Document().GetArmCount(); }

int SessionTotalsHost::CountConfiguredItems(int record) { return session_.Link().CountConfiguredItems(record); }

}  // namespace ferrolyn
