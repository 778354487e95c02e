/*
 * Reads leading numbers with std::from_chars and writes fixed-point text with std::to_chars, so no
 * locale setting changes either one. TakeSign strips blanks and the sign first because from_chars
 * accepts neither. Values too large for a type are clamped to its limit, and text with no digits
 * reads as 0.
 */
#include "model/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ferrolyn {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips leading blanks; returns the sign and the rest.
std::string_view TakeSign(std::string_view text, bool& negative) {
    // "  -12abc" gives negative true and "12abc", which from_chars then reads as 12.
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return text.substr(i);
}

}  // namespace

int32_t ParseLeadingInt32(std::string_view text) {
    bool negative = false;
    std::string_view digits = TakeSign(text, negative);
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ptr == digits.data()) return 0;
    // A negative number may reach 2^31 and a positive one 2^31 - 1. "-3000000000" gives
    // -2147483648 and "3000000000" gives 2147483647.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (ec == std::errc::result_out_of_range || magnitude > limit) magnitude = limit;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint64_t ParseLeadingUInt64(std::string_view text) {
    bool negative = false;
    std::string_view digits = TakeSign(text, negative);
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ptr == digits.data()) return 0;
    // On overflow from_chars leaves value unchanged, so the maximum is set here.
    // "99999999999999999999" gives 18446744073709551615.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<uint64_t>::max();
    // A negative mask has no meaning; read it as no bits rather than wrapping.
    return negative ? 0 : value;
}

double ParseLeadingDouble(std::string_view text) {
    // The text is copied so that the comma can be replaced. "1,5" reads as 1.5, and in "1,234,5"
    // only the first comma changes, so it reads as 1.234.
    std::string buffer(text);
    if (auto comma = buffer.find(','); comma != std::string::npos) buffer[comma] = '.';
    bool negative = false;
    std::string_view rest = TakeSign(buffer, negative);
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (ptr == rest.data()) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as 0, as strtod reads them.
        std::string_view number(rest.data(), static_cast<size_t>(ptr - rest.data()));
        size_t e = number.find_first_of("eE");
        // "1e999" has no '-' after its exponent mark and gives HUGE_VAL; "1e-999" gives 0.
        bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string FormatFixed(double value, int decimals, int width) {
    // Decimals are kept within 0 to 60, so the largest double written as fixed text, about 309
    // digits plus 60 decimals, still fits the 512-byte buffer.
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    char buf[512];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc() ? std::string(buf, ptr) : std::string("0");
    // Pads only on the left and never cuts: FormatFixed(3.14159, 2, 7) gives "   3.14", and a
    // width smaller than the text leaves the text as it is.
    if (width > 0 && static_cast<size_t>(width) > text.size()) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace ferrolyn
