/*
 * Tests two parsers under a NumberSyntax. ParseNumber accepts a text only if all of it is one
 * number. ParseLeadingNumber reads a number at the start and ignores what follows. The syntax
 * picks which blanks may come before the number (and, for a whole text, after it), whether '+' is
 * allowed, the base, whether out-of-range values clamp and whether words such as inf and nan are
 * read. Both return an empty optional on refusal. ParseDottedQuad is checked separately as a fixed
 * four-part address form.
 */
#include "platform/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace ferrolyn {
namespace {

using Blanks = NumberSyntax::Blanks;

// The syntaxes the program's readers use.
constexpr NumberSyntax kStrict{};                                                // file fields, protocol fields
constexpr NumberSyntax kTyped{.blanks = Blanks::SpacesAndTabs, .plus = true};    // numbers typed into a field
constexpr NumberSyntax kSpaced{.blanks = Blanks::Spaces, .plus = true};          // equation offsets
constexpr NumberSyntax kProfile{.blanks = Blanks::SpacesAndTabs};               // settings, replies
// saturate clamps a value past the type's range to its nearest limit instead of refusing it.
// Blanks::Any also admits newline, carriage return, form feed and vertical tab.
constexpr NumberSyntax kStored{.blanks = Blanks::Any, .plus = true, .saturate = true};  // stored values
// Base 16 with the other defaults, so no blanks and no '+'.
constexpr NumberSyntax kHex{.base = 16};

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// An empty optional in a case means the parser must refuse the text.
struct IntCase {
    const char* text;
    NumberSyntax syntax;
    std::optional<int> whole;    // ParseNumber<int>
    std::optional<int> leading;  // ParseLeadingNumber<int>
};

TEST(NumberParseTest, Integers) {
    // A leading parse stops at the first character that cannot continue the number: '4 2' gives 4,
    // '12.5' gives 12 and '0x10' gives 0. Saturation applies to leading parses too, so
    // '-99999999999999999999x' is refused whole but gives kMin leading. A sign must be followed
    // directly by a digit, whatever blanks the syntax allows.
    const IntCase cases[] = {
        {"42", kStrict, 42, 42},
        {"-42", kStrict, -42, -42},
        {"0", kStrict, 0, 0},
        {"", kStrict, {}, {}},
        {"", kTyped, {}, {}},
        {"   ", kTyped, {}, {}},
        {"abc", kStrict, {}, {}},
        // Signs: a '+' only where the syntax allows one, never two signs.
        {"+42", kStrict, {}, {}},
        {"+42", kTyped, 42, 42},
        {"+42", kProfile, {}, {}},
        {"+", kTyped, {}, {}},
        {"-", kStrict, {}, {}},
        {"+-5", kTyped, {}, {}},
        {"-+5", kTyped, {}, {}},
        {"--5", kStrict, {}, {}},
        {"- 5", kStored, {}, {}},
        {"+ 5", kStored, {}, {}},
        // Blanks: before and, for a whole text, after; which blanks count.
        {" 42", kStrict, {}, {}},
        {"42 ", kStrict, {}, 42},
        {" \t42\t ", kTyped, 42, 42},
        {"\t42", kSpaced, {}, {}},
        {"  42  ", kSpaced, 42, 42},
        {"\n42", kProfile, {}, {}},
        {"\n\r\f\v 42", kStored, 42, 42},
        {" - 7", kTyped, {}, {}},
        // Trailing text: refused whole, ignored leading.
        {"42x", kStrict, {}, 42},
        {"4 2", kTyped, {}, 4},
        {"12.5", kStrict, {}, 12},
        {"1e3", kStrict, {}, 1},
        {"0x10", kStrict, {}, 0},
        // Range: refused unless saturated.
        {"2147483647", kStrict, kMax, kMax},
        {"-2147483648", kStrict, kMin, kMin},
        {"2147483648", kStrict, {}, {}},
        {"-2147483649", kStrict, {}, {}},
        {"99999999999999999999", kProfile, {}, {}},
        {"99999999999999999999", kStored, kMax, kMax},
        {"-99999999999999999999x", kStored, {}, kMin},
        {"  +3000000000", kStored, kMax, kMax},
        // Other bases take their digits without a prefix.
        {"ff", kHex, 255, 255},
        {"FF", kHex, 255, 255},
        {"0x10", kHex, {}, 0},
        {"fg", kHex, {}, 15},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseNumber<int>(c.text, c.syntax), c.whole);
        EXPECT_EQ(ParseLeadingNumber<int>(c.text, c.syntax), c.leading);
    }
}

// Each integer type is checked against its own limits: 32768 overflows int16_t and 4294967296
// overflows uint32_t.
TEST(NumberParseTest, IntegerTypesKeepTheirRange) {
    EXPECT_EQ(ParseNumber<int16_t>("32767"), int16_t{32767});
    EXPECT_EQ(ParseNumber<int16_t>("-32768"), int16_t{-32768});
    EXPECT_EQ(ParseNumber<int16_t>("32768"), std::nullopt);
    EXPECT_EQ(ParseNumber<int16_t>("-40000", kSpaced), std::nullopt);
    EXPECT_EQ(ParseNumber<uint32_t>("4294967295"), uint32_t{4294967295u});
    EXPECT_EQ(ParseNumber<uint32_t>("4294967296"), std::nullopt);
    EXPECT_EQ(ParseNumber<uint32_t>("ffffffff", kHex), uint32_t{0xFFFFFFFFu});
    EXPECT_EQ(ParseNumber<int64_t>("999999999999999999"), int64_t{999999999999999999});
    EXPECT_EQ(ParseLeadingNumber<long long>(" +4294967295", kTyped), 4294967295LL);

    // An unsigned type reads no negative number; saturated, a negative is 0.
    EXPECT_EQ(ParseNumber<uint32_t>("-5"), std::nullopt);
    // The refusal rests on the minus sign, not the value: '-0' is zero yet refused.
    EXPECT_EQ(ParseNumber<uint32_t>("-0"), std::nullopt);
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    // With saturation, a negative clamps to 0 however large it is, but a lone '-' with no digits
    // is still refused.
    EXPECT_EQ(ParseLeadingNumber<uint64_t>("-5", kStored), uint64_t{0});
    EXPECT_EQ(ParseLeadingNumber<uint64_t>("-99999999999999999999", kStored), uint64_t{0});
    EXPECT_EQ(ParseLeadingNumber<uint64_t>("-", kStored), std::nullopt);
    // A value past the top clamps to the largest uint64_t; an in-range value with trailing text
    // reads as itself.
    EXPECT_EQ(ParseLeadingNumber<uint64_t>("99999999999999999999", kStored), most);
    EXPECT_EQ(ParseLeadingNumber<uint64_t>("18446744073709551615 bits", kStored), most);
}

struct RealCase {
    const char* text;
    NumberSyntax syntax;
    std::optional<double> whole;    // ParseNumber<double>
    std::optional<double> leading;  // ParseLeadingNumber<double>
};

// Equal values, and the same sign for zeros and infinities; NaN equals NaN.
bool Same(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return a.has_value() == b.has_value();
    // Plain == would call NaN unequal to itself and -0.0 equal to 0.0, and the cases need the
    // opposite of both.
    if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
    return *a == *b && std::signbit(*a) == std::signbit(*b);
}

// Prints "none" for a refusal, so a failure message shows which side refused.
std::string Show(std::optional<double> v) { return v ? std::to_string(*v) : std::string("none"); }

TEST(NumberParseTest, Reals) {
    // Here saturate turns overflow into an infinity and underflow into zero; words enables inf,
    // infinity and nan, which kWhole lacks.
    constexpr NumberSyntax kWhole{.blanks = Blanks::SpacesAndTabs, .plus = true, .saturate = true};
    constexpr NumberSyntax kReply{.blanks = Blanks::SpacesAndTabs, .words = true};
    constexpr NumberSyntax kStoredReal{.blanks = Blanks::Any, .plus = true, .saturate = true, .words = true};
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A real needs digits on at least one side of the point and may carry an exponent. A trailing
    // 'e' or ',' is left unread, so '1e' and '1,5' give 1 leading. 1e400 is refused without
    // saturate even where words are read, while 1e-310 is a subnormal value within range and is
    // accepted strictly. The leading parse of '-1e-400x' keeps the sign of its zero.
    const RealCase cases[] = {
        {"1.5", kStrict, 1.5, 1.5},
        {"-.5", kStrict, -0.5, -0.5},
        {".5", kStrict, 0.5, 0.5},
        {"5.", kStrict, 5.0, 5.0},
        {"1E5", kStrict, 1e5, 1e5},
        {"1e-3", kStrict, 1e-3, 1e-3},
        {"1E+5", kStrict, 1e5, 1e5},
        {"", kStrict, {}, {}},
        {".", kStrict, {}, {}},
        {"-", kStrict, {}, {}},
        {"e5", kStrict, {}, {}},
        {"1e", kStrict, {}, 1.0},
        {"1,5", kStrict, {}, 1.0},
        {"0x10", kStrict, {}, 0.0},
        {"12abc", kWhole, {}, 12.0},
        {" 12.5 ", kWhole, 12.5, 12.5},
        {"\t12.5", kStrict, {}, {}},
        {"+5", kStrict, {}, {}},
        {"+5", kWhole, 5.0, 5.0},
        {"+-5", kWhole, {}, {}},
        {"- 5", kWhole, {}, {}},
        // Words only where the syntax reads them.
        {"inf", kStrict, {}, {}},
        {"-inf", kWhole, {}, {}},
        {"nan", kWhole, {}, {}},
        {"inf", kReply, inf, inf},
        {"-infinity", kReply, -inf, -inf},
        {"nan", kReply, nan, nan},
        {"+nan", kStoredReal, nan, nan},
        // Out of range: refused, or too large infinite and too small 0.
        {"1e400", kStrict, {}, {}},
        {"1e400", kReply, {}, {}},
        {"1e400", kWhole, inf, inf},
        {"-1e400", kWhole, -inf, -inf},
        {"1e-400", kWhole, 0.0, 0.0},
        {"-1e-400x", kStoredReal, {}, -0.0},
        {"1e-310", kStrict, 1e-310, 1e-310},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> whole = ParseNumber<double>(c.text, c.syntax);
        const std::optional<double> leading = ParseLeadingNumber<double>(c.text, c.syntax);
        EXPECT_TRUE(Same(whole, c.whole)) << Show(whole) << " expected " << Show(c.whole);
        EXPECT_TRUE(Same(leading, c.leading)) << Show(leading) << " expected " << Show(c.leading);
    }
}

TEST(NumberParseTest, DottedQuadIsStrict) {
    // An address must be exactly four decimal parts joined by single dots, each of one to three
    // digits with a value up to 255. Leading zeros within three digits read as decimal, so '010'
    // is 10. No blank, sign or trailing character is allowed.
    const struct {
        const char* text;
        std::optional<std::array<uint8_t, 4>> quad;
    } cases[] = {
        {"192.168.0.1", std::array<uint8_t, 4>{192, 168, 0, 1}},
        {"0.0.0.0", std::array<uint8_t, 4>{0, 0, 0, 0}},
        {"255.255.255.255", std::array<uint8_t, 4>{255, 255, 255, 255}},
        {"010.001.0.00", std::array<uint8_t, 4>{10, 1, 0, 0}},
        {"", {}},
        {"256.1.1.1", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},
        {"1.2.3.4.", {}},
        {"1.2.3.4 ", {}},
        {" 1.2.3.4", {}},
        {"+1.2.3.4", {}},
        {"1.2.3.-4", {}},
        {"a.b.c.d", {}},
        {"1..2.3", {}},
        {"0001.1.1.1", {}},
        {"1.2.3.1234", {}},
        {"1.2.3.4x", {}},
        {"99999999999.1.1.1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDottedQuad(c.text), c.quad);
    }
}

}  // namespace
}  // namespace ferrolyn
