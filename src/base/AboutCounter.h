#pragma once
// The About box's hidden switch: ten clicks on its icon turn the
// communication log on.
#include <functional>
#include <string>

namespace ferrolyn {

class AboutCounter {
public:
    // loggingOn: whether the log is already on when the box opens;
    // switchOn: called once when the tenth click turns logging on.
    AboutCounter(bool loggingOn, std::function<void()> switchOn);

    // One click. Returns true when the text control should show Text().
    bool Click();
    const std::string& Text() const { return text_; }
    bool Visible() const { return visible_; }
    int Count() const { return count_; }

private:
    bool loggingOn_;
    std::function<void()> switchOn_;
    int count_ = 0;
    std::string text_ = "0";
    bool visible_ = false;
};

}  // namespace ferrolyn
