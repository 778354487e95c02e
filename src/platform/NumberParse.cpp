/*
 * Parses a strict dotted quad by hand, one part at a time.
 */
#include "platform/NumberParse.h"

namespace ferrolyn {

std::optional<std::array<uint8_t, 4>> ParseDottedQuad(std::string_view text) {
    std::array<uint8_t, 4> address{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        const char* start = p;
        unsigned value = 0;
        while (p != end && *p >= '0' && *p <= '9' && p - start < 3) value = value * 10 + static_cast<unsigned>(*p++ - '0');
        // A part fails if it has no digits, is above 255, or is followed by a fourth digit: "1234"
        // stops after "123" with a digit still next. Leading zeros read as decimal, so "010" is
        // 10.
        if (p == start || value > 255 || (p != end && *p >= '0' && *p <= '9')) return std::nullopt;
        address[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    // Any text after the fourth part fails the whole address.
    if (p != end) return std::nullopt;
    return address;
}

}  // namespace ferrolyn
