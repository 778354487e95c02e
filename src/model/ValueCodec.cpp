/*
 * Converts parameter texts to numbers, bit masks and dotted addresses and back. Parsing goes
 * through ParseLeadingNumber or ParseNumber with one shared syntax, kStoredNumber, and formatting
 * uses to_chars and snprintf, so a value is read and written the same way under any locale.
 */
#include "model/ValueCodec.h"

#include <charconv>
#include <cstdio>

#include "platform/NumberParse.h"

namespace ferrolyn {

namespace {

// Stored values are written by this program, older programs and hand: read
// them as the C library would.
constexpr NumberSyntax kStoredNumber{.blanks = NumberSyntax::Blanks::Any, .plus = true, .saturate = true};

}  // namespace

int32_t ParseLeadingInt32(std::string_view text) {
    // When no number is found, value_or turns the empty result into 0.
    return ParseLeadingNumber<int32_t>(text, kStoredNumber).value_or(0);
}

uint64_t ParseLeadingUInt64(std::string_view text) {
    return ParseLeadingNumber<uint64_t>(text, kStoredNumber).value_or(0);
}

double ParseLeadingDouble(std::string_view text) {
    std::string buffer(text);
    // Only the first comma becomes a point: "1,5" reads as 1.5, while "1,234,5" becomes "1.234,5"
    // and reads as 1.234.
    if (auto comma = buffer.find(','); comma != std::string::npos) buffer[comma] = '.';
    NumberSyntax syntax = kStoredNumber;
    syntax.words = true;
    return ParseLeadingNumber<double>(buffer, syntax).value_or(0.0);
}

std::optional<double> ParseWholeNumber(std::string_view text) {
    // Unlike kStoredNumber, only spaces and tabs may surround the number here.
    return ParseNumber<double>(text, {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .plus = true, .saturate = true});
}

std::string FormatFixed(double value, int decimals, int width) {
    // Decimals are clamped to 0..60. The largest double has 309 integer digits, so with a sign, a
    // point and 60 decimals it still fits in the 512-byte buffer.
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    char buf[512];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // If to_chars reports an error, the text falls back to "0".
    std::string text = ec == std::errc() ? std::string(buf, ptr) : std::string("0");
    // Padding is added on the left only; a text longer than width is never cut.
    if (width > 0 && static_cast<size_t>(width) > text.size()) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

BitArray ReadBitMask(std::string_view text) {
    const uint64_t value = ParseLeadingUInt64(text);
    BitArray bits{};
    // Bits above 43 are dropped: "3" sets bits 0 and 1, and 2^44 reads as all zeros.
    for (int i = 0; i < kMaskBits; ++i) bits[static_cast<size_t>(i)] = ((value >> i) & 1u) ? 1 : 0;
    return bits;
}

std::string WriteBitMask(const BitArray& bits) {
    uint64_t value = 0;
    for (int i = 0; i < kMaskBits; ++i)
        if (bits[static_cast<size_t>(i)]) value |= uint64_t{1} << i;
    char text[32];
    // The value is below 2^44, so the signed cast for "%lld" stays positive.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text) { return ParseDottedQuad(text); }

std::string FormatIPv4(const std::array<uint8_t, 4>& a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

std::string FormatIPv4(uint32_t address) {
    return FormatIPv4(std::array<uint8_t, 4>{static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                             static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
}

}  // namespace ferrolyn
