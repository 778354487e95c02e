#pragma once
// Number texts of parameter values, read and written the same way whatever
// the user interface's locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrolyn {

// The leading decimal number of a text (blanks and a sign allowed before the
// digits); no digits give 0, a number too large for the type its limit.
int32_t ParseLeadingInt32(std::string_view text);
uint64_t ParseLeadingUInt64(std::string_view text);
// The leading real number, with the first ',' read as '.'; none gives 0.
double ParseLeadingDouble(std::string_view text);

// value with the given digits after the point, right-aligned in width.
std::string FormatFixed(double value, int decimals, int width = 0);

}  // namespace ferrolyn
