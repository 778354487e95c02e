/*
 * Validates the card dialog's texts, returning the message to show or an empty text for an
 * accepted value, and converts PINs between text and number. TrimLeft skips only leading blanks,
 * so trailing blanks fail the hex and digit checks.
 */
#include "driverdb/CardChecks.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "platform/Utf16.h"

namespace ferrolyn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimLeft(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string CheckCardData(std::string_view text) {
    const std::string_view copy = TrimLeft(text);
    if (copy.empty()) return "Card data field cannot be empty";
    for (char c : copy)
        if (!IsHex(c)) return "Card data must be a valid hexadecimal string (characters 0-9, a-f only)";
    return {};
}

std::string CheckPin(std::string_view text, int& pin) {
    const std::string_view copy = TrimLeft(text);
    if (copy.empty()) return "Pin field cannot be empty";
    // Length is counted in UTF-16 units before the digits are checked. Four digits at most keeps
    // the value at or below 9999.
    if (Utf16Length(copy) > 4) return "Pin field cannot be more than 4 characters";
    int value = 0;
    for (char c : copy) {
        if (c < '0' || c > '9') return "Pin must be a valid integer number between 0 and 9999";
        value = value * 10 + (c - '0');
    }
    pin = value;
    return {};
}

std::string CheckFreeField(std::string_view text) {
    // Refused rather than stored: ',' separates the fields of the comma file and of the clipboard block, '|' its cards.
    if (text.find_first_of(",|") != std::string_view::npos) return "Fields cannot contain ',' or '|'.";
    return {};
}

std::string CheckRecordLength(std::string_view cardData, std::string_view pin, std::string_view field1,
                              std::string_view field2, std::string_view field3) {
    // The texts are counted as given, leading blanks included; a total of 127 units passes and 128
    // fails.
    const size_t units =
        Utf16Length(field3) + Utf16Length(field2) + Utf16Length(field1) + Utf16Length(pin) + Utf16Length(cardData);
    if (units > kMaxRecordUnits)
        return "Record Too Long - Total length (ID + PIN + FIELDS 1 - 3) must be < 75 characters";
    return {};
}

// Reading stops at the first non-digit, so "12a4" gives 12, and "" or "-" gives 0. The value is
// held at INT_MAX, so "-99999999999" gives -INT_MAX.
int PinNumber(std::string_view pin) {
    std::string_view t = TrimLeft(pin);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

std::string FormatPin(int pin) {
    char text[16];
    // Pads to at least four characters: 7 gives "0007", 12345 stays "12345", and -5 gives "-005".
    std::snprintf(text, sizeof text, "%04d", pin);
    return text;
}

}  // namespace ferrolyn
