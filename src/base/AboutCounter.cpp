/*
 * Counts clicks up to 32767. From the sixth click the text is shown, and from the tenth it reads
 * the enabled text and turns logging on once.
 */
#include "base/AboutCounter.h"

namespace ferrolyn {

AboutCounter::AboutCounter(bool loggingOn, std::function<void()> switchOn)
    : loggingOn_(loggingOn), switchOn_(std::move(switchOn)) {
    if (loggingOn_) {
        // Starting at 9 with one click reaches 10, so the box opens already visible and showing
        // the enabled text, without calling switchOn.
        count_ = 9;
        Click();
    }
}

bool AboutCounter::Click() {
    if (count_ < 32767) ++count_;
    if (count_ > 9) {
        text_ = "Debug mode enabled!";
        if (!loggingOn_) {
            loggingOn_ = true;
            if (switchOn_) switchOn_();
        }
    } else {
        text_ = std::to_string(count_);
    }
    if (count_ > 5) visible_ = true;
    return visible_;
}

}  // namespace ferrolyn
