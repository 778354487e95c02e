#pragma once
// Numbers read from text the same way whatever the locale. Every reader of a
// number goes through ParseNumber (the number is the whole text) or
// ParseLeadingNumber (the text starts with the number); what each reader
// tolerates around the digits is spelt out in its NumberSyntax, so two
// fields that read alike share one rule and one that differs says how.
#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace ferrolyn {

struct NumberSyntax {
    enum class Blanks {
        None,
        Spaces,         // ' ' only
        SpacesAndTabs,  // ' ' and '\t'
        Any,            // every C blank: ' ', '\t', '\n', '\r', '\f', '\v'
    };
    // Blanks allowed before the number and, where it must be the whole text,
    // after it.
    Blanks blanks = Blanks::None;
    // A '+' may stand where a '-' may (one sign at most either way).
    bool plus = false;
    // A value beyond the type reads as its nearest limit instead of as no
    // number: an integer's minimum or maximum (a negative one an unsigned
    // type's 0), a real too large as infinity and one too small as 0, as
    // the C library reads them.
    bool saturate = false;
    // Reals: "inf", "infinity" and "nan" are numbers, as the C library
    // reads them. Otherwise a real starts with a digit or a point.
    bool words = false;
    // Integers: the base of the digits (2 to 36, no prefix).
    int base = 10;
};

namespace number_parse_detail {

inline bool IsBlank(char c, NumberSyntax::Blanks blanks) {
    switch (blanks) {
    case NumberSyntax::Blanks::None: return false;
    case NumberSyntax::Blanks::Spaces: return c == ' ';
    case NumberSyntax::Blanks::SpacesAndTabs: return c == ' ' || c == '\t';
    case NumberSyntax::Blanks::Any:
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
    return false;
}

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of [p, end) after the blanks the syntax allows,
// and where it ends; no value when there are no digits or it does not fit.
template <typename T>
std::optional<T> Scan(const char*& p, const char* end, const NumberSyntax& syntax) {
    while (p != end && IsBlank(*p, syntax.blanks)) ++p;
    const char* number = p;  // from_chars reads a '-' itself
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    } else if (p != end && *p == '+' && syntax.plus) {
        number = ++p;
    }
    if constexpr (std::floating_point<T>) {
        if (!syntax.words && (p == end || !(IsDecimalDigit(*p) || *p == '.'))) return std::nullopt;
        if (p != end && (*p == '+' || *p == '-')) return std::nullopt;
        T value{};
        const auto [next, ec] = std::from_chars(number, end, value, std::chars_format::general);
        if (next == number) return std::nullopt;
        p = next;
        if (ec == std::errc::result_out_of_range) {
            if (!syntax.saturate) return std::nullopt;
            // Out of range with a negative exponent is too small, else too large.
            const std::string_view text(number, static_cast<size_t>(next - number));
            const size_t e = text.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            value = tiny ? T{0} : std::numeric_limits<T>::infinity();
            return negative ? -value : value;
        }
        return value;
    } else {
        if (p == end || *p == '+' || *p == '-') return std::nullopt;
        T value{};
        if (std::is_unsigned_v<T> && negative) {
            // An unsigned type holds no negative number; saturated, it reads as 0.
            const auto [next, ec] = std::from_chars(p, end, value, syntax.base);
            if (next == p || !syntax.saturate) return std::nullopt;
            p = next;
            return T{0};
        }
        const auto [next, ec] = std::from_chars(number, end, value, syntax.base);
        if (next == number) return std::nullopt;
        p = next;
        if (ec == std::errc::result_out_of_range) {
            if (!syntax.saturate) return std::nullopt;
            return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        }
        return value;
    }
}

}  // namespace number_parse_detail

template <typename T>
concept ParsedNumber = (std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>;

// The number that is the whole text, apart from the blanks the syntax allows
// around it; no value for no digits, other characters, or a value the type
// does not hold (unless saturated).
template <ParsedNumber T>
std::optional<T> ParseNumber(std::string_view text, const NumberSyntax& syntax = {}) {
    const char* p = text.data();
    const char* end = p + text.size();
    std::optional<T> value = number_parse_detail::Scan<T>(p, end, syntax);
    while (p != end && number_parse_detail::IsBlank(*p, syntax.blanks)) ++p;
    if (p != end) return std::nullopt;
    return value;
}

// The number the text starts with (after the blanks the syntax allows); what
// follows it does not matter. No value for no digits or a value the type
// does not hold (unless saturated).
template <ParsedNumber T>
std::optional<T> ParseLeadingNumber(std::string_view text, const NumberSyntax& syntax = {}) {
    const char* p = text.data();
    return number_parse_detail::Scan<T>(p, p + text.size(), syntax);
}

// Strict dotted quad: four decimal numbers 0-255 of at most three digits,
// separated by points, and nothing else (no blanks, no signs).
std::optional<std::array<uint8_t, 4>> ParseDottedQuad(std::string_view text);

}  // namespace ferrolyn
