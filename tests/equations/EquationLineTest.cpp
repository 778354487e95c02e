/*
 * Exercises CEquation on its own: the default new line, how each operand kind turns its stored
 * value into text, how slots are joined into an expression, how tokens are made readable through a
 * Dictionary, and the binary record read and written through Archive. The record tests pin the
 * byte layout, the reading of the older layout when Serialize is told the record is version zero,
 * and that an out-of-range field throws an ArchiveError carrying that field's offset. Test lines
 * are built from (operand, kind, operator) slot triples.
 */
#include "equations/EquationLine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EquationTestSupport.h"
#include "platform/Archive.h"

namespace ferrolyn::test {
namespace {

TEST(CEquation, NewLine) {
    const CEquation line;
    EXPECT_EQ(line.displayText, "New Equation");
    EXPECT_EQ(line.target, kTargetTempBool);
    EXPECT_EQ(line.index, 0);
}

TEST(CEquation, OperandTexts) {
    struct Case { double value; int kind; const char* text; };
    // The expected texts show how each kind reads its value: kind 1 picks a named constant by
    // number (0 TRUE, 5 E, an unknown number gives empty text), 2 is a whole number, 3 a real that
    // keeps a written point, 4 an @ reference padded to at least eight digits, 5 a named parameter
    // stored as group*256 + index (1 USERBOOL, 83 TIMER, 100 ANA_OUT), and 6 and 7 temporaries;
    // kind 0 and an unknown group give empty text, and a NaN whole number prints 0.
    const Case cases[] = {
        {0, 1, "TRUE"}, {5, 1, "E"}, {9, 1, ""},
        {17, 2, "17"},
        {3.5, 3, "3.5"}, {12345.678, 3, "12345.678"}, {2.0, 3, "2.0"}, {1000000, 3, "1000000"},
        {256, 3, "256"}, {-1, 3, "-1"}, {0.000001, 3, "0.000001"}, {3.14159265359, 3, "3.14159265359"},
        {12345, 4, "@00012345"}, {double(kRefTemperature), 4, "@1344368641"},
        {1 * 256 + 5, 5, "USERBOOL5"}, {83 * 256 + 3, 5, "TIMER3"}, {100 * 256 + 2, 5, "ANA_OUT2"}, {200 * 256, 5, ""},
        {7, 6, "TEMPBOOL7"}, {3, 7, "TEMPFLOAT3"},
        {1, 0, ""}, {std::nan(""), 2, "0"},
    };
    for (const Case& c : cases) {
        CEquation line;
        line.operand[0] = c.value;
        line.kind[0] = c.kind;
        EXPECT_EQ(line.FormatOperand(0), c.text) << c.value << " kind " << c.kind;
    }
}

TEST(CEquation, ExpressionTexts) {
    struct Case { int target; std::vector<std::tuple<double, int, int>> slots; const char* text; };
    // Operator 17 prints "*", 3 AND, 6 IF, and kNotFlag puts NOT before the next operand; operator
    // 2 on a lone slot is a leading NOT. Texts built with operators end in a space, a single whole
    // number does not. An alarm line (82) whose first operator is IF hides its implied first
    // operand.
    const Case cases[] = {
        {0, {{0, 1, 17}, {3.5, 3, 0}}, "TRUE * 3.5 "},
        {0, {{261, 5, 3 | kNotFlag}, {0, 1, 0}}, "USERBOOL5 AND NOT TRUE "},
        {0, {{261, 5, 2}}, "NOT USERBOOL5 "},
        {0, {{261, 5, 6}, {262, 5, 0}}, "USERBOOL5 IF USERBOOL6 "},
        {0, {{261, 5, 6}, {262, 5, 2}}, "USERBOOL5 IF NOT USERBOOL6 "},
        {82, {{1, 2, 6}, {262, 5, 0}}, "IF USERBOOL6 "},
        // An alarm line that does not begin with IF shows every operand.
        {82, {{261, 5, 3}, {262, 5, 0}}, "USERBOOL5 AND USERBOOL6 "},
        {0, {{4, 2, 0}}, "4"},
    };
    for (const Case& c : cases) {
        const CEquation line = MakeLine(c.target, 1, c.slots);
        EXPECT_EQ(line.GetExpressionText(), c.text);
    }
    // The expression text drops the ";  " prefix, a semicolon and two spaces, only when the whole
    // prefix is there.
    EXPECT_EQ(Comment(";  check pumps").GetExpressionText(), "check pumps");
    EXPECT_EQ(Comment(";  ").GetExpressionText(), "");
    // Without the prefix nothing is cut off.
    EXPECT_EQ(Comment(";").GetExpressionText(), ";");
    EXPECT_EQ(Comment("pumps off").GetExpressionText(), "pumps off");
}

TEST(CEquation, ReadableTokens) {
    const Dictionary& dict = BuiltTemplate::Dict();
    EXPECT_EQ(FormatParameterReference("and", dict), "AND");
    EXPECT_EQ(FormatParameterReference("@99", dict), "???");
    EXPECT_EQ(FormatParameterReference("@abc", dict), "???");
    const std::string ref = FormatParameterReference("@" + std::to_string(kRefTemperature), dict);
    EXPECT_NE(ref, "???");
    EXPECT_EQ(DescribeExpression("", dict), "0");
    // A description upper-cases names and collapses runs of spaces; an empty expression reads as
    // "0".
    EXPECT_EQ(DescribeExpression("usERBOOL1  +   2 ", dict), "USERBOOL1 + 2");
    CEquation line = MakeLine(3, 2, {{double(kRefTemperature), 4, 17}, {2.5, 3, 0}});
    line.RebuildText(dict);
    // RebuildText names the target (target 3 with index 2 gives USERFLOAT2) and replaces the @
    // reference with its readable form.
    EXPECT_EQ(line.displayText, "USERFLOAT2 = " + ref + " * 2.5");
}

std::vector<std::uint8_t> Store(CEquation line) {
    Archive ar = Archive::ForStoring();
    line.Serialize(ar);
    return ar.TakeBytes();
}

CEquation Load(const std::vector<std::uint8_t>& b, bool versionZero) {
    Archive ar = Archive::ForLoading(b);
    CEquation line;
    line.Serialize(ar, versionZero);
    // Each load must use up the whole record, so a read that stops short or runs over fails here.
    EXPECT_TRUE(ar.AtEnd());
    return line;
}

TEST(CEquation, RecordRoundTripAndLayout) {
    const CEquation comment = Comment(";  check pumps");
    const auto c = Store(comment);
    // A 4-byte target, a 4-byte length, then two bytes per character: ";  check pumps" has 14
    // characters, so 36 bytes.
    EXPECT_EQ(c.size(), 4u + 4 + 2 * 14);
    EXPECT_EQ(Load(c, false).displayText, ";  check pumps");

    const CEquation line = MakeLine(3, 2, {{double(kRefTemperature), 4, 17}, {2.5, 3, 0}}, 1);
    const auto b = Store(line);
    // A 4-byte target, a 2-byte field, five 16-byte slots although the line uses two, and a 4-byte
    // disabled flag: 90 bytes.
    EXPECT_EQ(b.size(), 4u + 2 + 5 * 16 + 4);
    const CEquation back = Load(b, false);
    EXPECT_EQ(back.target, 3);
    EXPECT_EQ(back.operand, line.operand);
    EXPECT_EQ(back.kind, line.kind);
    EXPECT_EQ(back.op, line.op);
    EXPECT_EQ(back.disabled, 1);
}

TEST(CEquation, OlderLayoutConversions) {
    struct Case { int target; int expected; };
    // In the version-zero layout, 42, 45 and 65 read back 40 higher while 41 is unchanged.
    for (const Case c : {Case{45, 85}, Case{41, 41}, Case{42, 82}, Case{65, 105}}) {
        EXPECT_EQ(Load(Store(MakeLine(c.target, 3, {{1, 2, 0}})), true).target, c.expected) << c.target;
    }
    const CEquation op = Load(Store(MakeLine(0, 1, {{43 * 256 + 2, 5, 0}})), true);
    // A parameter's group moves the same way: 43*256+2 reads back as 83*256+2 = 21250, a TIMER.
    EXPECT_EQ(op.operand[0], 21250);
    EXPECT_EQ(op.FormatOperand(0), "TIMER2");
    // An old comment (59) reads its text.
    CEquation oldComment = Comment(";  old");
    auto bytes = Store(oldComment);
    // Only the low byte of the target is overwritten; the rest of the comment record is as stored.
    bytes[0] = 59;
    const CEquation read = Load(bytes, true);
    EXPECT_EQ(read.target, kTargetComment);
    EXPECT_EQ(read.displayText, ";  old");
}

TEST(CEquation, OutOfRangeFieldsAreRefused) {
    struct Case { std::size_t at; std::uint32_t value; };
    const auto good = Store(MakeLine(0, 1, {{1, 2, 3}}));
    // Offsets follow the 90-byte layout: 0 is the target (107 and 0xFFFFFFFF refused), 4+2+8 = 14
    // the first slot's kind after its 8-byte operand (8 refused), and 4+2+12 = 18 its operator (27
    // and 0x200 refused). Each value is written little-endian over four bytes.
    const Case cases[] = {{0, 107}, {0, 0xFFFFFFFF}, {4 + 2 + 8, 8}, {4 + 2 + 12, 27}, {4 + 2 + 12, 0x200}};
    for (const Case& c : cases) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        try {
            Load(b, false);
            ADD_FAILURE() << c.at << " " << c.value;
        } catch (const ArchiveError& e) {
            // The error must point at the first byte of the bad field, not just fail somewhere.
            EXPECT_EQ(e.Offset(), c.at);
        }
    }
}

}  // namespace
}  // namespace ferrolyn::test
