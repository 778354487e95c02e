/*
 * Runs the online check in steps driven by the box's timers. Begin resets the counts, Run checks
 * the link level on a full check and then sends "HI" to each arm, and Tick tells the box when to
 * close. Passed reads the outcome once the box has ended. Messages collect in message_; the link
 * warning is shown at once, and the probe's findings are shown together at its end. RunOnlineCheck
 * either gives the whole sequence to a runner or calls Begin and Run directly.
 */
#include "link/OnlineCheck.h"

#include <cstdio>

#include "platform/NumberParse.h"

namespace ferrolyn {

namespace {

int LeadingInt(const std::string& text) {
    // A text that does not start with a number gives 0, so no arm counts as in use.
    return ParseLeadingNumber<int>(text, {.blanks = NumberSyntax::Blanks::SpacesAndTabs}).value_or(0);
}

}  // namespace

OnlineCheck::OnlineCheck(OnlineCheckDocument& document, bool fullCheck, bool skipLinkCheck)
    : document_(document), fullCheck_(fullCheck), skipLinkCheck_(skipLinkCheck) {}

void OnlineCheck::Begin() {
    message_.clear();
    armCount_ = document_.GetArmCount();
    armsInUse_ = 0;
    unaddressedCount_ = 0;
    busy_ = false;
}

void OnlineCheck::Run() {
    // This guard keeps a timer tick from starting a second run while one is still in progress.
    if (busy_) return;
    busy_ = true;
    if (fullCheck_ && !skipLinkCheck_) CheckCommLink();
    // After a warning the probe does not run and busy stays set, so the box
    // ends on its third tick with the check failed.
    if (!linkWarning_ || skipLinkCheck_) ProbeArms();
}

void OnlineCheck::CheckCommLink() {
    currentAddress_ = document_.StationAddress();
    TarnProtocol* protocol = document_.GetProtocol();
    if (protocol) {
        // The link level is read from the station address, not from an arm's address.
        protocol->SetAddress(currentAddress_);
        std::string reply;
        // The level is the first character after "DV comm_config com_lnk_prog ".
        if (protocol->Transact("DV comm_config com_lnk_prog", reply) == 0 && reply.size() > 28 && reply[28] == '0')
            linkWarning_ = true;
    }
    if (linkWarning_) {
        message_ = kLinkWarning;
        document_.ShowCheckMessage(message_);
    }
}

void OnlineCheck::ProbeArms() {
    for (int arm = 0; arm < armCount_; ++arm) {
        currentAddress_ = document_.ArmAddress(arm);
        if (currentAddress_ == 0) {
            // An arm without an address is not probed; it is kept for the in-use report of a full
            // check.
            unaddressedArms_.push_back(arm);
            continue;
        }
        TarnProtocol* protocol = document_.GetProtocol();
        bool answered = false;
        if (protocol) {
            protocol->SetAddress(currentAddress_);
            std::string reply;
            answered = protocol->Transact("HI", reply) == 0;
        }
        if (!answered) {
            failedAddresses_.push_back(currentAddress_);
            document_.OnOffline();
            // The probe stops at the first silent address, so this loop adds at most one address.
            break;
        }
    }
    // This replaces the initial failed count of 1, which stood for a probe that never ran.
    failedCount_ = static_cast<int>(failedAddresses_.size());
    if (failedCount_ == 1) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Ferrolyn was not able to communicate with address%s %s as defined in Document Options.\n\n", "",
                      std::to_string(failedAddresses_.front()).c_str());
        message_ += text;
    }
    if (fullCheck_) {
        const std::optional<std::string> armsText = document_.NumPhysicalArmsText();
        // Without the parameter every arm of the document counts as in use.
        armsInUse_ = armsText ? LeadingInt(*armsText) : armCount_;
        std::vector<int> inUse;
        std::string joined;
        for (int arm : unaddressedArms_) {
            if (arm >= armsInUse_) continue;
            inUse.push_back(arm);
            if (!joined.empty()) joined += ", ";
            joined += std::to_string(arm + 1);
        }
        unaddressedArms_ = inUse;
        unaddressedCount_ = static_cast<int>(inUse.size());
        if (unaddressedCount_ != 0) {
            message_ += "Ferrolyn has Arm";
            message_ += unaddressedCount_ > 1 ? "s" : "";
            message_ += " " + joined + " configured for use, but the arm address is 0.\n\n";
        }
    }
    if (!message_.empty()) {
        message_ += "Please verify arm address settings in Document Options and try again.";
        document_.ShowCheckMessage(message_);
    }
    // With busy cleared, the next Tick ends the box.
    busy_ = false;
}

bool OnlineCheck::Tick() {
    if (busy_) {
        // While busy, tickCount_ values 0 and 1 give false and 2 gives true, so the box ends on
        // the third tick.
        const int seen = tickCount_++;
        if (seen < 2) return false;
    }
    return true;
}

bool OnlineCheck::Passed(bool endedWithOk) const {
    // Outside a full check, arms without an address do not fail the check.
    return endedWithOk && failedCount_ == 0 && (!fullCheck_ || unaddressedCount_ == 0);
}

bool RunOnlineCheck(bool fullCheck, OnlineCheckDocument& document, bool skipLinkCheck,
                    const OnlineCheckRunner& runner) {
    OnlineCheck check(document, fullCheck, skipLinkCheck);
    bool endedWithOk = true;
    if (runner) {
        // The runner reports whether the box ended with OK; a direct run counts as OK.
        endedWithOk = runner(check);
    } else {
        check.Begin();
        check.Run();
    }
    return check.Passed(endedWithOk);
}

}  // namespace ferrolyn
