/*
 * Turns an equation-line target number into the text shown in the edit dialog's target list. The
 * switch matches the named targets first. Any other number is tested against three ranges: digital
 * outputs, timers and analog outputs. Each range shifts the target by its own fixed offset to get
 * the item's number, and the helpers append the board or time unit. A number in none of the ranges
 * gives an empty string.
 */
#include "equations/EquationTargetText.h"

#include "equations/EquationLine.h"

namespace ferrolyn {

namespace {

// The board a digital output sits on.
const char* OutputBoard(int output) {
    // The thresholds are tested in rising order, so each test only bounds from above. Output 20
    // fails <= 3 and passes <= 30, giving "(AC)". Anything above 58 is the second board.
    if (output <= 3) return "(DC)";
    if (output <= 30) return "(AC)";
    if (output <= 38) return "(BIOB)";
    if (output <= 58) return "(AICB #1)";
    return "(AICB #2)";
}

const char* TimerUnit(int timer) {
    if (timer <= 4) return "(100ms)";
    if (timer <= 8) return "(1 sec)";
    if (timer <= 12) return "(1 min)";
    return "(1 hr)";
}

}  // namespace

std::string EquationTargetText(int target) {
    switch (target) {
    case kTargetTempBool: return "Temporary BOOLEAN storage (used in later line)";
    case kTargetUserBool: return "User BOOLEAN register (accessible via comm, etc.)";
    case kTargetTempFloat: return "Temporary FLOAT storage (used in later line)";
    case kTargetUserFloat: return "User FLOAT register (accessible via comm, etc.)";
    case kTargetAlarm: return "User Alarm";
    case kTargetComment: return "Comment Only";
    case kTargetNotUsed: return "Not Used <invalid>";
    default: break;
    }
    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) {
        // Target 23, if it lies in the digital-output range, names output 20 and is listed as
        // "Digital Output #20 (AC)".
        const int output = target - 3;
        return "Digital Output #" + std::to_string(output) + " " + OutputBoard(output);
    }
    if (target >= kTargetTimerFirst && target <= kTargetTimerLast) {
        const int timer = target - 82;
        return "Timer #" + std::to_string(timer) + " " + TimerUnit(timer);
    }
    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast)
        return "Analog I/O #" + std::to_string(target - 99) + " Out";
    return {};
}

}  // namespace ferrolyn
