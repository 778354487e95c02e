#pragma once
// The controller speaks Windows-1252. Every conversion between its bytes and
// the UTF-8 text held everywhere else goes through these two functions, so
// that the five bytes Windows passes through unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) survive a round trip as U+0081 and so on.
#include <string>
#include <string_view>

namespace ferrolyn {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 byte become '?'.
std::string Utf8ToCp1252(std::string_view text);

// Plain ASCII reads the same in both, so most commands and replies need no
// conversion at all.
inline bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace ferrolyn
