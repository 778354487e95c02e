#pragma once
// Parameter values as texts: how the document, the edit dialogs, the lists
// and older files read a value's text as a number, a bit mask or a network
// address and write it back, the same way whatever the user interface's
// locale.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolyn {

// The leading decimal number of a text (blanks and a sign allowed before the
// digits); no digits give 0, a number too large for the type its limit.
int32_t ParseLeadingInt32(std::string_view text);
// As above; a negative number reads as 0 (a mask has no negative bits).
uint64_t ParseLeadingUInt64(std::string_view text);
// The leading real number, with the first ',' read as '.'; none gives 0, too
// large infinity, too small 0.
double ParseLeadingDouble(std::string_view text);

// A number must be the whole text (blanks around it allowed), in the C
// locale: "12abc", "nan", "inf" and "1,5" are not numbers. Too large for a
// double is still a number (infinite, so out of any range).
std::optional<double> ParseWholeNumber(std::string_view text);

// value with the given digits after the point, right-aligned in width.
std::string FormatFixed(double value, int decimals, int width = 0);

// Bit masks: bits 0-43 of the text read as an unsigned 64-bit number
// (leading digits; none gives 0), and their "%lld" text.
constexpr int kMaskBits = 44;
using BitArray = std::array<int, kMaskBits>;
BitArray ReadBitMask(std::string_view text);
std::string WriteBitMask(const BitArray& bits);

// Network addresses: the dotted text the edit dialog takes and shows, and
// the 32-bit number (first part in the high byte) that documents and older
// files store. Parsing is strict: four decimal numbers 0-255 and nothing else.
std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text);
std::string FormatIPv4(const std::array<uint8_t, 4>& address);
// "a.b.c.d" of a number whose high byte is a.
std::string FormatIPv4(uint32_t address);

}  // namespace ferrolyn
