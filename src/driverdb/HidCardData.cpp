/*
 * Encodes and decodes 26-bit HID card data as hexadecimal text. The header comes from a parity
 * over the facility code and the card number's top four bits. EncodeCardData prints header,
 * facility and card in fixed widths. DecodeCardData reads facility and card back from fixed
 * offsets and recomputes the header. CheckHidField checks typed values against a maximum.
 */
#include "driverdb/HidCardData.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "platform/NumberParse.h"

namespace ferrolyn {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// No sign and no "0x": only what a card reader delivers counts.
int ReadHex(std::string_view text) {
    constexpr int64_t kMax = 2147483647;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    int64_t value = 0;
    // Reading stops at the first character that is not a hex digit: "1A zz" gives 26, and text
    // with no digit gives 0.
    for (; i < text.size(); ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) break;
        value = value * 16 + d;
        if (value > kMax) value = kMax + 1;  // stays above the limit without overflowing
    }
    return static_cast<int>(value > kMax ? kMax : value);
}

}  // namespace

int HidHeader(int facility, int card) {
    // Only facility's low eight bits and card's bits 12 to 15 count. Facility 1 and card 0x1000
    // hold two ones together, an even count, so the header is 2.
    const int ones = std::popcount(static_cast<unsigned>(facility) & 0xFFu) +
                     std::popcount((static_cast<unsigned>(card) >> 12) & 0xFu);
    return 2 + (ones % 2);
}

std::string EncodeCardData(int facility, int card) {
    char text[40];
    // Widths are minimums, not cuts. EncodeCardData(1, 0x1000) gives "002", "01" and "1000", that
    // is "002011000", while values past the widths lengthen the text.
    std::snprintf(text, sizeof text, "%03X%02X%04X", static_cast<unsigned>(HidHeader(facility, card)),
                  static_cast<unsigned>(facility), static_cast<unsigned>(card));
    return text;
}

std::string CheckHidField(std::string_view text, int maximum, int& value) {
    const std::optional<int> number = ParseNumber<int>(text, {.blanks = NumberSyntax::Blanks::Any});
    if (!number) return "Please enter an integer.";
    if (*number < 0 || *number > maximum)
        return "Please enter an integer between 0 and " + std::to_string(maximum) + ".";
    value = *number;
    return {};
}

HidCardData DecodeCardData(std::string_view data) {
    HidCardData d;
    // Each part is read only when the data reaches its offset. Decoding "002011000" reads "01" as
    // facility 1 and "1000" as card 4096; data of three characters or fewer leaves both at 0.
    if (data.size() > 3) d.facility = ReadHex(data.substr(3, 2));
    if (data.size() > 5) d.card = ReadHex(data.substr(5));
    d.header = HidHeader(d.facility, d.card);
    return d;
}

}  // namespace ferrolyn
