#pragma once
// The document half of a terminal's host, over a configuration document's
// session; the window half stays for the window (or a test) to supply.
#include "online/EmulatorSession.h"

namespace ferrolyn {

class ConfigSession;

class SessionEmulatorHost : public EmulatorHost {
public:
    explicit SessionEmulatorHost(ConfigSession& session) : session_(session) {}

    int LinkState() override;
    std::shared_ptr<TarnProtocol> HoldProtocol() override;
    int StationAddress() override;
    int ArmAddress(int arm) override;
    void GoOffline() override;
    bool PushAll() override;
    bool PullAll() override;

protected:
    ConfigSession& session_;

private:
    // Error-log lines written by the session's transfers so far.
    int ErrorLines();
};

}  // namespace ferrolyn
