/*
 * Checks a user's text for a parameter and returns a ValueCheck with the message to show.
 * CheckParamValue refuses control bytes first and accepts an empty text, then dispatches by data
 * type. Text goes to a character limit, an address to strict dotted parsing, an enumeration to a
 * whole index, and an integer to a 64-bit parse. Every numeric case ends in CheckNumberText's
 * range test against the float minimum and maximum.
 */
#include "model/ValueRules.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "model/Param.h"
#include "platform/ControlBytes.h"
#include "platform/NumberParse.h"

namespace ferrolyn {

namespace {

// Only spaces and tabs are trimmed, matching the blanks ParseWholeNumber allows.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string FormatLimit(float value) {
    char text[64];
    // FLT_DIG significant digits, so a limit of 0.1f shows as "0.1" rather than the float's longer
    // exact value.
    std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(value));
    return text;
}

ValueCheck CheckNumberText(std::string_view text, float minimum, float maximum) {
    std::optional<double> value = ParseWholeNumber(text);
    if (!value) return {false, "Value not valid"};
    // Magnitudes this large are refused before the value is narrowed to float.
    if (*value >= 1e39 || *value <= -1e38) return {false, "Value out of range"};
    const float f = static_cast<float>(*value);
    if (f < minimum || f > maximum)
        return {false, "Please enter a number between " + FormatLimit(minimum) + " and " + FormatLimit(maximum) + ".",
                true};
    return {};
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes long,
// counts as one character.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

ValueCheck CheckTextLength(std::string_view text, float maximum) {
    if (HasControlByte(text)) return {false, "Please enter no control characters."};
    // No length limit applies when maximum is below 1, NaN (the negated test catches it) or at
    // least 1e9.
    if (!(maximum >= 1.0f) || maximum >= 1e9f) return {};
    const auto limit = static_cast<size_t>(maximum);
    if (CharacterCount(text) > limit)
        return {false, "Please enter no more than " + std::to_string(limit) + " characters."};
    return {};
}

ValueCheck CheckParamValue(const CParam& p, std::string_view text) {
    if (HasControlByte(text)) return {false, "Please enter no control characters."};
    // An empty text is accepted for every data type.
    if (text.empty()) return {};
    if (p.GetDataType() == kTypeText) return CheckTextLength(text, p.GetMaximum());
    if (p.GetDataType() == kTypeIPv4) {
        if (!ParseIPv4(Trim(text))) return {false, "Value not valid"};
        return {};
    }
    // Taken as an index only when the maximum does not exceed the number of texts. With three
    // texts, "2" passes, while "3", "-1" and "1.5" are refused.
    if (p.IsEnumerated() && p.GetMaximum() <= static_cast<float>(p.EnumTexts().size())) {
        const std::optional<double> entry = ParseWholeNumber(text);
        if (!entry || *entry < 0 || *entry >= static_cast<double>(p.EnumTexts().size()) || *entry != std::floor(*entry))
            return {false, "Value not valid"};
        return {};
    }
    // An integer column holds whole numbers only: a stored 1.5 would be
    // shown and pushed as 1, "1e3" as 1, and one beyond 64 bits as a
    // rounded real.
    if (p.GetDataType() == kTypeInteger &&
        !ParseNumber<int64_t>(text, {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .plus = true}))
        return {false, "Value not valid"};
    // An integer that parsed still has to lie within the parameter's range.
    return CheckNumberText(text, p.GetMinimum(), p.GetMaximum());
}

}  // namespace ferrolyn
