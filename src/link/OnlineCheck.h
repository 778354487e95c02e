#pragma once
// Proves that every controller address of a configuration document answers
// before the program connects, pushes or pulls: optionally reads the
// controller's Comm Link Programming level, then sends "HI" to each arm's
// address, stopping at the first that does not answer. The online-check box
// (link/ui/TimeOut_Dlg) drives it from its timers; RunOnlineCheck runs it
// through the runner its caller passes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/TarnProtocol.h"

namespace ferrolyn {

// What the check needs of a configuration document.
class OnlineCheckDocument {
public:
    virtual ~OnlineCheckDocument() = default;
    virtual int GetArmCount() = 0;
    virtual int ArmAddress(int arm) = 0;
    virtual int StationAddress() = 0;
    // Null when the document has no link.
    virtual TarnProtocol* GetProtocol() = 0;
    // Log out, disconnect, link state offline.
    virtual void OnOffline() = 0;
    // The text of load_arm_layout num_physical_arms; nothing when the
    // document lacks the parameter.
    virtual std::optional<std::string> NumPhysicalArmsText() = 0;
    // Tells the user why the check fails, while the check runs.
    virtual void ShowCheckMessage(const std::string& text) = 0;
};

class OnlineCheck {
public:
    static constexpr const char* kLinkWarning =
        "The \"Comm Link Programming\" parameter may not be set to an appropriate level for modifying parameters "
        "over communications.\n\nVerify it is not set to \"Alarm Clear Only\" and retry.";
    static constexpr unsigned kHelpContext = 2;

    OnlineCheck(OnlineCheckDocument& document, bool fullCheck, bool skipLinkCheck);

    // When the box opens.
    void Begin();
    // The work of the first timer: runs the checks once. Does nothing while
    // a run is in progress.
    void Run();
    void CheckCommLink();
    void ProbeArms();
    // One tick of the second timer; true when the box should end now: at
    // the first tick after the checks are done, or the third while they run.
    bool Tick();

    // True only when the box ended with OK, every probed address answered
    // and, in a full check, no arm in use lacks an address.
    bool Passed(bool endedWithOk) const;

    bool Busy() const { return busy_; }
    int FailedCount() const { return failedCount_; }
    int UnaddressedCount() const { return unaddressedCount_; }
    bool LinkWarning() const { return linkWarning_; }
    const std::string& Message() const { return message_; }
    const std::vector<int>& FailedAddresses() const { return failedAddresses_; }
    const std::vector<int>& UnaddressedArms() const { return unaddressedArms_; }

private:
    OnlineCheckDocument& document_;
    bool fullCheck_;
    bool skipLinkCheck_;
    int currentAddress_ = 0;
    // A box that ends before the probe ran counts as failed.
    int failedCount_ = 1;
    int tickCount_ = 0;
    std::string message_;
    int armCount_ = 0;
    bool linkWarning_ = false;
    std::vector<int> failedAddresses_;
    std::vector<int> unaddressedArms_;
    int armsInUse_ = 0;
    int unaddressedCount_ = 0;
    bool busy_ = false;
};

// Shows the check to the user and runs it to its end; returns whether the
// box ended with OK. The program's documents pass one that shows the modal
// box; without one the check runs at once.
using OnlineCheckRunner = std::function<bool(OnlineCheck&)>;

bool RunOnlineCheck(bool fullCheck, OnlineCheckDocument& document, bool skipLinkCheck,
                    const OnlineCheckRunner& runner = {});

}  // namespace ferrolyn
