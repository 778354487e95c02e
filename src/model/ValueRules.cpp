#include "model/ValueRules.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/Param.h"
#include "platform/ControlBytes.h"

namespace ferrolyn {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<double> ParseWholeNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "nan" and "inf"; a number starts with a
    // digit, a point or a minus sign before one of those.
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(first == '.' || (first >= '0' && first <= '9'))) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Too large for a double is still a number, only out of range.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatLimit(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(value));
    return text;
}

ValueCheck CheckNumberText(std::string_view text, float minimum, float maximum) {
    std::optional<double> value = ParseWholeNumber(text);
    if (!value) return {false, "Value not valid"};
    if (*value >= 1e39 || *value <= -1e38) return {false, "Value out of range"};
    const float f = static_cast<float>(*value);
    if (f < minimum || f > maximum)
        return {false, "Please enter a number between " + FormatLimit(minimum) + " and " + FormatLimit(maximum) + "."};
    return {};
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

ValueCheck CheckTextLength(std::string_view text, float maximum) {
    if (HasControlByte(text)) return {false, "Please enter no control characters."};
    if (!(maximum >= 1.0f) || maximum >= 1e9f) return {};
    const auto limit = static_cast<size_t>(maximum);
    if (CharacterCount(text) > limit)
        return {false, "Please enter no more than " + std::to_string(limit) + " characters."};
    return {};
}

ValueCheck CheckParamValue(const CParam& p, std::string_view text) {
    if (HasControlByte(text)) return {false, "Please enter no control characters."};
    if (text.empty()) return {};
    if (p.GetDataType() == kTypeText) return CheckTextLength(text, p.GetMaximum());
    if (p.GetDataType() == kTypeIPv4) {
        if (!ParseIPv4(Trim(text))) return {false, "Value not valid"};
        return {};
    }
    if (p.IsEnumerated() && p.GetMaximum() <= static_cast<float>(p.EnumTexts().size())) {
        const std::optional<double> entry = ParseWholeNumber(text);
        if (!entry || *entry < 0 || *entry >= static_cast<double>(p.EnumTexts().size()) || *entry != std::floor(*entry))
            return {false, "Value not valid"};
        return {};
    }
    return CheckNumberText(text, p.GetMinimum(), p.GetMaximum());
}

}  // namespace ferrolyn
