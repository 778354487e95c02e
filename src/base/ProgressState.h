#pragma once
// The numbers behind a progress window: range, position, step and the
// percentage its caption shows.
#include <optional>
#include <string>

namespace ferrolyn {

class ProgressState {
public:
    void SetRange(int lower, int upper) { lower_ = lower; upper_ = upper; }
    void SetStep(int step) { step_ = step; }
    // The bar is shown only when the bounds differ.
    bool BarVisible() const { return lower_ != upper_; }

    // Moves to pos and returns the previous position. When the percentage
    // changes, caption receives the new window title.
    int SetPos(int pos, const std::string& title, std::optional<std::string>* caption = nullptr);

    int Pos() const { return pos_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    int Step() const { return step_; }
    int LastPercent() const { return lastPercent_; }

    // pos * 100 / (upper - lower), 0 for an empty or inverted range. The
    // position itself is used, not pos - lower, as callers have always
    // counted from 0.
    static int Percent(int pos, int lower, int upper);
    // "%s [%d%%]"
    static std::string Caption(const std::string& title, int percent);

private:
    int pos_ = 0, lastPercent_ = 0, step_ = 1, upper_ = 100, lower_ = 0;
};

// printf-style texts are cut at 511 characters, as the window always has.
std::string CutProgressText(const std::string& text);

}  // namespace ferrolyn
