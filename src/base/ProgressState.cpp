/*
 * Keeps a progress window's numbers; SetPos offers a new caption only when the whole percentage
 * changes.
 */
#include "base/ProgressState.h"

#include <cstdint>

namespace ferrolyn {

int ProgressState::Percent(int pos, int lower, int upper) {
    if (upper <= lower) return 0;
    // Widened so pos * 100 cannot overflow: pos 50 in 0..200 gives 25.
    int64_t p = static_cast<int64_t>(pos) * 100 / (static_cast<int64_t>(upper) - lower);
    return static_cast<int>(p);
}

std::string ProgressState::Caption(const std::string& title, int percent) {
    return title + " [" + std::to_string(percent) + "%]";
}

int ProgressState::SetPos(int pos, const std::string& title, std::optional<std::string>* caption) {
    int previous = pos_;
    pos_ = pos;
    int percent = Percent(pos, lower_, upper_);
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        if (caption) *caption = Caption(title, percent);
    }
    return previous;
}

std::string CutProgressText(const std::string& text) {
    if (text.size() <= 511) return text;
    // Cut on a character boundary so the UTF-8 text stays whole.
    size_t n = 511;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace ferrolyn
