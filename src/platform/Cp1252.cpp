/*
 * Converts between Windows-1252 bytes and UTF-8 through one 32-entry table for 0x80..0x9F; every
 * other byte maps to the code point of the same value, in both directions.
 */
#include "platform/Cp1252.h"

#include <cstdint>

#include "platform/Utf16.h"

namespace ferrolyn {
namespace {

// Code points of bytes 0x80..0x9F; the rest equal their byte value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // These code points stand for themselves; U+0080..U+009F are left to the table, where only
        // the five unassigned ones are found.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k) {
            // A reverse search of the table: U+20AC, at index 0, becomes byte 0x80.
            if (kHigh[k] == cp) { byte = static_cast<char>(0x80 + k); break; }
        }
        out += byte;
    }
    return out;
}

}  // namespace ferrolyn
