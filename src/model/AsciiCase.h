#pragma once
// Names from files and paths compared as SQLite and the file system's
// extensions are: letters A to Z without regard to case, other bytes as
// they are, whatever the locale.
#include <string>
#include <string_view>

namespace ferrolyn {

inline std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace ferrolyn
