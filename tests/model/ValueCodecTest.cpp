/*
 * Runs table-driven checks on the value codec's conversions between stored text and values. It
 * covers leading-number reads into int32, uint64 and double, a whole-text number parse that
 * returns an empty optional when anything is left over, fixed-point formatting, the 44-bit mask
 * round trip through BitArray, and IPv4 text. Each row is checked under SCOPED_TRACE or a streamed
 * message, so a failure names its input text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/ValueCodec.h"

namespace ferrolyn {
namespace {

// Leading blanks are skipped, one sign must sit directly before the digits, reading stops at the
// first non-digit, and text with no number reads as 0. The int32 reader clamps, so "2147483648"
// gives INT32_MAX and "-99999999999" gives INT32_MIN. The uint64 reader gives 0 for any negative
// and UINT64_MAX once the digits pass 64 bits.
TEST(ValueCodecTest, StoredIntegersReadTheirLeadingNumber) {
    const struct {
        const char* text;
        int32_t int32;
        uint64_t uint64;
    } cases[] = {
        {"42", 42, 42},
        {"  \t\n42 rows", 42, 42},
        {"+7", 7, 7},
        {"-7", -7, 0},  // a mask has no negative bits
        {"12.9", 12, 12},
        {"", 0, 0},
        {"abc", 0, 0},
        {"- 5", 0, 0},
        {"+-5", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, 2147483648u},
        {"-2147483648", std::numeric_limits<int32_t>::min(), 0},
        {"-99999999999", std::numeric_limits<int32_t>::min(), 0},
        {"8796093022208", 2147483647, 8796093022208u},
        {"99999999999999999999", 2147483647, std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLeadingInt32(c.text), c.int32);
        EXPECT_EQ(ParseLeadingUInt64(c.text), c.uint64);
    }
}

// A comma counts as the decimal point, so "1,5" gives 1.5, and a second comma ends the number. An
// exponent with no digits is left unread, so "7e" gives 7. Overflow reads as a signed infinity and
// underflow as zero.
TEST(ValueCodecTest, StoredRealsReadTheirLeadingNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},     {" \t12.5 kg", 12.5}, {"1,5", 1.5},    {"1,5,6", 1.5}, {"+.25", 0.25},
        {"-3E2", -300.0},   {"", 0.0},            {"abc", 0.0},    {"+-1", 0.0},   {"1e400", inf},
        {"-1e400", -inf},   {"1e-400", 0.0},      {"-inf", -inf},  {"7e", 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLeadingDouble(c.text), c.value);
    }
    // NaN can't sit in the table, since it never compares equal to itself.
    EXPECT_TRUE(std::isnan(ParseLeadingDouble("nan")));
    // Too small keeps its sign, as the C library reads it.
    EXPECT_TRUE(std::signbit(ParseLeadingDouble("-1e-400")));
}

// A value comes back only when the whole text, apart from spaces and tabs around it, is one
// decimal number. Trailing text, an inner blank, a comma, hex, nan or inf, two signs and a leading
// newline all give an empty optional. Out-of-range exponents still parse, to infinity or zero.
TEST(ValueCodecTest, WholeNumbersTakeTheWholeText) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},         {" 12.5\t", 12.5}, {"+7", 7.0},      {"-.5", -0.5},  {"1E3", 1000.0},
        {"1e400", inf},     {"-1e400", -inf},  {"1e-400", 0.0},  {"", {}},       {"  ", {}},
        {"12abc", {}},      {"1 2", {}},       {"nan", {}},      {"inf", {}},    {"-inf", {}},
        {"1,5", {}},        {"0x10", {}},      {"+-5", {}},      {"- 5", {}},    {"\n5", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWholeNumber(c.text), c.value);
    }
}

// A negative decimals count acts as zero, so 3.0 gives "3". Width pads on the left and never cuts:
// 7.26 at width 8 is five blanks then "7.3", while 123456 keeps six characters at width 3.
TEST(ValueCodecTest, FixedTexts) {
    const struct {
        double value;
        int decimals;
        int width;
        const char* text;
    } cases[] = {
        {12.346, 2, 0, "12.35"}, {12.346, 0, 0, "12"},     {-0.5, 1, 0, "-0.5"},
        {3.0, -2, 0, "3"},       {7.26, 1, 8, "     7.3"}, {123456.0, 0, 3, "123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.width), c.text);
    }
}

TEST(ValueCodecTest, BitMasksKeepBitsWithoutBoxes) {
    // 37 is 100101 in binary, so bits 0, 2 and 5 are set; clearing bit 0 leaves 36.
    BitArray alarm = ReadBitMask("37");
    EXPECT_EQ(alarm[0], 1);
    EXPECT_EQ(alarm[2], 1);
    EXPECT_EQ(alarm[5], 1);
    alarm[0] = 0;
    EXPECT_EQ(WriteBitMask(alarm), "36");

    BitArray additive{};
    additive[43] = 1;
    // Bit 43 alone is 2^43, so the mask reaches past 32 bits in both directions.
    EXPECT_EQ(WriteBitMask(additive), "8796093022208");
    EXPECT_EQ(ReadBitMask("8796093022208")[43], 1);

    BitArray meter{};
    meter[1] = 1;  // Meter 2
    meter[6] = 1;  // Downstream
    // Bits 1 and 6 give 2 + 64 = 66.
    EXPECT_EQ(WriteBitMask(meter), "66");

    // A text's round trip keeps bits 0 to 43 of its leading number and
    // nothing else.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", "0"},
        {"not a number", "0"},
        {"1125899906842625", "1"},
        {" 5 boxes", "5"},
        {"-5", "0"},
        {"17592186044415", "17592186044415"},
        {"99999999999999999999", "17592186044415"},
    };
    // 1125899906842625 is 2^50 + 1, so only bit 0 survives. 17592186044415 is 2^44 - 1, all 44
    // bits, and the 20-digit text also ends with all 44 bits set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WriteBitMask(ReadBitMask(c.text)), c.written);
    }
}

// The stored value's top byte becomes the first field and its bottom byte the last, so 0xAC at the
// bottom shows as the trailing 172.
TEST(ValueCodecTest, StoredAddressesFormatHighByteFirst) {
    const struct {
        uint32_t stored;
        const char* text;
    } cases[] = {
        {0, "0.0.0.0"},
        {0xC0A80001u, "192.168.0.1"},
        {0x7F0000ACu, "127.0.0.172"},
        {0xFFFFFFFFu, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIPv4(c.stored), c.text);
        // The dialog's parser reads back what was shown.
        const auto parsed = ParseIPv4(c.text);
        // ASSERT ends this case before an empty optional would be dereferenced.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(FormatIPv4(*parsed), c.text);
    }
}

}  // namespace
}  // namespace ferrolyn
