#pragma once
// The document half of reading the totals, over a configuration document's
// session; the window half (progress window, status line) stays for the
// window (or a test) to supply.
#include "online/TotalsReader.h"

namespace ferrolyn {

class ConfigSession;

class SessionTotalsHost : public TotalsHost {
public:
    explicit SessionTotalsHost(ConfigSession& session) : session_(session) {}

    // A link failure is reported with OK and Cancel.
    std::optional<std::string> Query(const std::string& command) override;
    void SetStationAddress(int address) override;
    int ArmAddress(int arm) override;
    int ArmCount() override;
    int CountConfiguredItems(int record) override;

protected:
    ConfigSession& session_;
};

}  // namespace ferrolyn
