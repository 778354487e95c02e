/*
 * Converts port settings to and from their "baud,parity,data,stop" text. Parsing splits the text
 * at every comma, trims blanks from each field and checks the fields one at a time. Formatting
 * writes the same four fields back with an uppercase parity letter, so "9600,e,7,1" comes back as
 * "9600,E,7,1".
 */
#include "link/PortState.h"

#include <cstdio>
#include <vector>

#include "platform/NumberParse.h"

namespace ferrolyn {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

template <typename T>
bool ParseWhole(std::string_view s, T& value) {
    const std::optional<T> number = ParseNumber<T>(s);
    // value is written only when the number parses, so a failed parse leaves it untouched.
    if (number) value = *number;
    return number.has_value();
}

}  // namespace

// Parity codes index "NOEMS"; for example 2 gives 'E'.
char ParityLetter(uint8_t parity) { return parity <= SPACEPARITY ? "NOEMS"[parity] : '?'; }

std::optional<PortState> ParseCommSettings(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        // "9600,N,8" yields three fields, and a trailing comma adds an empty fifth one; both
        // counts are rejected below.
        fields.push_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (fields.size() != 4) return std::nullopt;

    PortState state;
    // A baud rate of 0 is rejected along with text that is not a number.
    if (!ParseWhole(fields[0], state.BaudRate) || state.BaudRate == 0) return std::nullopt;

    // Parity must be exactly one letter, so "No" fails.
    if (fields[1].size() != 1) return std::nullopt;
    switch (fields[1][0]) {
        case 'N': case 'n': state.Parity = NOPARITY; break;
        case 'O': case 'o': state.Parity = ODDPARITY; break;
        case 'E': case 'e': state.Parity = EVENPARITY; break;
        case 'M': case 'm': state.Parity = MARKPARITY; break;
        case 'S': case 's': state.Parity = SPACEPARITY; break;
        default: return std::nullopt;
    }

    unsigned bits = 0;
    if (!ParseWhole(fields[2], bits) || bits < 5 || bits > 8) return std::nullopt;
    state.ByteSize = static_cast<uint8_t>(bits);

    // The stop field must match exactly, so "1.0" and "2.0" are rejected.
    if (fields[3] == "1")
        state.StopBits = ONESTOPBIT;
    else if (fields[3] == "1.5")
        state.StopBits = ONE5STOPBITS;
    else if (fields[3] == "2")
        state.StopBits = TWOSTOPBITS;
    else
        return std::nullopt;
    return state;
}

std::string FormatCommSettings(const PortState& state) {
    // These are indexed by the stop-bit code 0..2.
    static const char* const kStop[] = {"1", "1.5", "2"};
    char text[64];
    std::snprintf(text, sizeof text, "%u,%c,%u,%s", static_cast<unsigned>(state.BaudRate), ParityLetter(state.Parity),
                  static_cast<unsigned>(state.ByteSize), state.StopBits <= TWOSTOPBITS ? kStop[state.StopBits] : "?");
    return text;
}

}  // namespace ferrolyn
