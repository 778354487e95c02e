/*
 * Drives Parse, NormalizeExpression and ValidateLine against the built template dictionary and a
 * small set that defines TEMPBOOL1 and TEMPFLOAT1. Parse is checked for its result code and for
 * the token it stopped on, given as an offset and length into the typed text; accepted lines are
 * then compared slot by slot. Normalisation is checked for spacing and case, and validation for
 * its canonical expression, its preview or error text, the display text it leaves on the line, and
 * that the canonical text parses back to an equal line. A last test shows that a refused
 * validation leaves the line as it was.
 */
#include "equations/EquationParser.h"

#include <gtest/gtest.h>

#include "EquationTestSupport.h"

namespace ferrolyn::test {
namespace {

// A set that defines TEMPBOOL1 and TEMPFLOAT1.
EquationSet Temporaries() {
    EquationSet set;
    set.Append(MakeLine(0, 1, {{0, 1, 0}}));
    set.Append(MakeLine(2, 1, {{1.5, 3, 0}}));
    return set;
}

TEST(EquationParser, ResultsAndStoppingTokens) {
    struct Case { const char* text; int target; int code; const char* stop; };
    // Codes as the cases use them: 0 accepted, 1 empty, 2 unrecognised token, 3 unknown @
    // reference, 4 index out of range (USERBOOL 1 to 100, TIMER 1 to 16, ANA_OUT 1 to 6), 5 syntax
    // error, 6 operator or operand out of place, 8 too many operators, 9 temporary not yet
    // defined, 10 IF after another operator. NOT counts towards the limit: NOT plus four ANDs is
    // five and stops on USERBOOL5. On success the stop token is the last one read.
    const Case cases[] = {
        {"", 0, 1, ""},
        {"   ", 0, 1, ""},
        {"USERBOOL0", 0, 4, "USERBOOL0"},
        {"USERBOOL101", 0, 4, "USERBOOL101"},
        {"USERBOOL100", 0, 0, "USERBOOL100"},
        {"USERBOOL99999999999999", 0, 4, "USERBOOL99999999999999"},
        {"TIMER17", 0, 4, "TIMER17"},
        {"TIMER16", 0, 0, "TIMER16"},
        {"ANA_OUT7", 0, 4, "ANA_OUT7"},
        {"ANA_OUT6", 0, 0, "ANA_OUT6"},
        {"DIGOUT5", 0, 2, "DIGOUT5"},
        {"SET", 0, 2, "SET"},
        {"<COMMENT>1", 0, 2, "<COMMENT>1"},
        {"USERBOOL1 USERBOOL2", 0, 5, "USERBOOL2"},
        {"AND USERBOOL1", 0, 6, "USERBOOL1"},
        {"USERBOOL1 AND", 0, 6, "AND"},
        {"USERBOOL1 + * USERBOOL2", 0, 6, "*"},
        {"NOT USERBOOL1", 0, 0, "USERBOOL1"},
        {"USERBOOL1 NOT USERBOOL2", 0, 5, "USERBOOL2"},
        {"USERBOOL1 AND NOT USERBOOL2", 0, 0, "USERBOOL2"},
        {"USERBOOL1 AND NOT NOT USERBOOL2", 0, 6, "NOT"},
        {"USERBOOL1 + USERBOOL2 IF USERBOOL3", 0, 10, "IF"},
        {"IF USERBOOL1", 0, 6, "USERBOOL1"},
        {"IF USERBOOL1", 82, 0, "USERBOOL1"},
        {"USERBOOL1 IF NOT USERBOOL2", 0, 0, "USERBOOL2"},
        {"USERBOOL1 IF + USERBOOL2", 0, 6, "+"},
        {"USERBOOL1 >", 0, 6, ">"},
        {"NOT USERBOOL1 AND USERBOOL2 AND USERBOOL3 AND USERBOOL4 AND USERBOOL5", 0, 8, "USERBOOL5"},
        {"USERFLOAT1 + 2 + 3 + 4 + 5 + 6", 2, 8, "6"},
        {"USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5", 2, 0, "USERFLOAT5"},
        {"TEMPBOOL7", 0, 9, "TEMPBOOL7"},
        {"TEMPBOOL1 AND TEMPFLOAT1", 0, 0, "TEMPFLOAT1"},
        {"@ABC", 0, 2, "@ABC"},
        {"@", 0, 2, "@"},
        {"@99", 0, 3, "@99"},
        {"@99999999999", 0, 3, "@99999999999"},
        {"0x10", 0, 2, "0x10"},
        {"NAN", 0, 2, "NAN"},
        {"INF", 0, 2, "INF"},
        {"1E999", 0, 2, "1E999"},
        {"SQRT USERFLOAT1", 0, 0, "USERFLOAT1"},
        // IFF has IF's code in the controller file, and a first ANOP reads
        // back there as no operator: neither could come back as typed.
        {"IFF", 0, 2, "IFF"},
        {"USERBOOL2 IFF USERBOOL3", 1, 2, "IFF"},
        {"NOT USERBOOL2 IFF USERBOOL3", 0, 2, "IFF"},
        {"USERFLOAT2 ANOP 2.5", 3, 5, "ANOP"},
        {"IF USERFLOAT2 ANOP 2.5", 82, 5, "ANOP"},
        {"USERFLOAT1 IF USERFLOAT2 ANOP 2.5", 2, 5, "ANOP"},
        {"USERFLOAT2 + 1 ANOP 2.5", 3, 0, "2.5"},
        {"USERFLOAT1 IF NOT USERFLOAT2 ANOP 2.5", 2, 0, "2.5"},
        // An alarm's value is the implied 1.0: one written before IF would
        // be dropped and the alarm raised always.
        {"TRUE IF FALSE", 82, 5, "IF"},
        {"USERBOOL1 IF NOT USERBOOL2", 82, 5, "IF"},
        // Reals the controller's 32 bits hold, and the first beyond them.
        {"3.4028235E38", 2, 0, "3.4028235E38"},
        {"USERFLOAT1 * 3.40282357E38", 2, 2, "3.40282357E38"},
        {"-1E39", 2, 2, "-1E39"},
        {"-1E-45", 2, 0, "-1E-45"},
        {"-1E-46", 2, 2, "-1E-46"},
        {"0.00000000000000000000000000000000000000000000001", 2, 2,
         "0.00000000000000000000000000000000000000000000001"},
        {"0.0", 2, 0, "0.0"},
        // Without a point a number is whole: these would reach the
        // controller as the bytes 0 and 1.
        {"USERFLOAT1 + 1E-50", 2, 2, "1E-50"},
        {"15E-1", 2, 2, "15E-1"},
    };
    const EquationSet set = Temporaries();
    for (const Case& c : cases) {
        CEquation line = MakeLine(c.target, 1, {});
        const ParseOutcome r = Parse(line, c.text, set, BuiltTemplate::Dict());
        EXPECT_EQ(r.result, c.code) << "\"" << c.text << "\"";
        // The stop token is cut from the typed text by offset and length, so an offset that is off
        // by one shows as the wrong word.
        EXPECT_EQ(std::string(c.text).substr(r.offset, r.length), c.stop) << "\"" << c.text << "\"";
    }
}

TEST(EquationParser, SlotsOfAcceptedLines) {
    struct Case { const char* text; int target; std::vector<std::tuple<double, int, int>> slots; };
    // "3" and "1E2" come back as kind 2 whole numbers, while 256, -1, 1.0 and the operand after a
    // minus come back as kind 3 reals. "3 -2" is a subtraction (16) of a positive 2, and an
    // alarm's leading IF gets an implied first slot of 1 with operator 6.
    const Case cases[] = {
        {"USERBOOL100", 0, {{356, 5, 0}}},
        {"TIMER16", 0, {{83 * 256 + 16, 5, 0}}},
        {"USERBOOL1 AND NOT USERBOOL2", 0, {{257, 5, 3 | kNotFlag}, {258, 5, 0}}},
        {"NOT USERBOOL1", 0, {{257, 5, 2}}},
        {"IF USERBOOL1", 82, {{1.0, 2, 6}, {257, 5, 0}}},
        {"3 -2", 2, {{3, 2, 16}, {2.0, 3, 0}}},
        {"3 - -2", 2, {{3, 2, 16}, {-2.0, 3, 0}}},
        {"1E2", 2, {{100, 2, 0}}},
        {"1.0", 2, {{1.0, 3, 0}}},
        {"256", 2, {{256, 3, 0}}},
        {"-1", 2, {{-1, 3, 0}}},
        {"PI * TRUE", 2, {{4, 1, 17}, {0, 1, 0}}},
        {"TEMPBOOL1 OR TEMPFLOAT1", 0, {{1, 6, 5}, {1, 7, 0}}},
        {"@1344368641 * 2.5", 3, {{double(kRefTemperature), 4, 17}, {2.5, 3, 0}}},
    };
    const EquationSet set = Temporaries();
    for (const Case& c : cases) {
        CEquation line = MakeLine(c.target, 1, {});
        ASSERT_EQ(Parse(line, c.text, set, BuiltTemplate::Dict()).result, PARSE_OK) << c.text;
        const CEquation expected = MakeLine(c.target, 1, c.slots);
        EXPECT_EQ(line.operand, expected.operand) << c.text;
        EXPECT_EQ(line.kind, expected.kind) << c.text;
        EXPECT_EQ(line.op, expected.op) << c.text;
    }
}

TEST(EquationParser, Normalization) {
    struct Case { const char* in; const char* out; };
    // Normalisation upper-cases, puts single spaces around operators and between glued words
    // ("sqrtUSERFLOAT1"), but leaves a minus on the number it precedes, so "3-2" becomes "3 -2",
    // which still parses as a subtraction.
    const Case cases[] = {
        {"5+PI", "5 + PI"},
        {"tempbool1and true", "TEMPBOOL1 AND TRUE"},
        {"USERBOOL1>=5", "USERBOOL1 >= 5"},
        {"-5", "-5"},
        {"3-2", "3 -2"},
        {"TRUE*2", "TRUE * 2"},
        {"sqrt userfloat1", "SQRT USERFLOAT1"},
        {"sqrtUSERFLOAT1", "SQRT USERFLOAT1"},
        {"1 iff 2", "1 IFF 2"},
        {"sqr 2", "SQR 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeExpression(c.in, 0), c.out) << c.in;
    // Comment text is returned as typed, operator signs included.
    EXPECT_EQ(NormalizeExpression("check+pumps", kTargetComment), "check+pumps");
}

TEST(EquationParser, ValidationTextsAndLimits) {
    const EquationSet set = Temporaries();
    struct Case { int target; int index; const char* typed; bool valid; const char* expression; const char* preview; };
    // The preview names the target (TEMPFLOAT3 for target 2 index 3, "Set User Alarm 3" for 82,
    // "<NOT USED>" for 106) and, on error, reads "Error N - " plus the message. A comment's
    // expression is its text as typed, and its preview adds ";  " only when missing. The same four
    // additions pass for targets 2 and 106 but exceed the limit for target 3.
    const Case cases[] = {
        {2, 3, "tempbool1and true", true, "TEMPBOOL1 AND TRUE ", "TEMPFLOAT3 = TEMPBOOL1 AND TRUE"},
        {3, 1, "USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5", false, "",
         "Error 8 - MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED"},
        {2, 1, "USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5", true,
         "USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5 ", nullptr},
        {82, 3, "if userbool2", true, "IF USERBOOL2 ", "Set User Alarm 3 IF USERBOOL2"},
        {106, 0, "2", true, "2", "<NOT USED> = 2"},
        // An unused line carries no target in the controller file: it has
        // the four operators of a temporary, which reads back as one.
        {106, 0, "USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5", true,
         "USERFLOAT1 + USERFLOAT2 + USERFLOAT3 + USERFLOAT4 + USERFLOAT5 ", nullptr},
        {1, 1, "USERBOOL2 iff USERBOOL3", false, "",
         "Error 2 - UNRECOGNIZED ENTRY (the controller file holds IFF as IF)"},
        {3, 1, "USERFLOAT2 anop 2.5", false, "",
         "Error 5 - SYNTAX ERROR (ANOP cannot be the first operator; the controller file reads it as none)"},
        {1, 1, "USERBOOL1 USERBOOL2", false, "", "Error 5 - SYNTAX ERROR"},
        {kTargetComment, 1, "check pumps", true, "check pumps", ";  check pumps"},
        {kTargetComment, 1, ";  check pumps", true, ";  check pumps", ";  check pumps"},
        {kTargetComment, 1, "100%", true, "100%", ";  100%"},
        {82, 3, "true if false", false, "", "Error 5 - SYNTAX ERROR"},
        {3, 1, "userfloat1*1e39", false, "", "Error 2 - UNRECOGNIZED ENTRY"},
        // Reals keep value and kind through their text.
        {3, 1, "userfloat1*12345.678", true, "USERFLOAT1 * 12345.678 ", nullptr},
        {3, 1, "userfloat1*2.0", true, "USERFLOAT1 * 2.0 ", nullptr},
        {3, 1, "userfloat1*1000000", true, "USERFLOAT1 * 1000000 ", nullptr},
    };
    for (const Case& c : cases) {
        CEquation line = MakeLine(c.target, c.index, {});
        const LineValidation v = Type(line, c.typed, set);
        EXPECT_EQ(v.valid, c.valid) << c.typed;
        EXPECT_EQ(v.expression, c.expression) << c.typed;
        // A null preview means only validity and expression are checked.
        if (c.preview) {
            EXPECT_EQ(v.preview, c.preview) << c.typed;
        }
        if (!c.valid) continue;
        // A valid line keeps the preview as its display text.
        EXPECT_EQ(line.displayText, v.preview);
        // The canonical text parses back to the same line.
        CEquation again = line;
        ASSERT_TRUE(ValidateLine(again, v.expression, set, BuiltTemplate::Dict()).valid) << c.typed;
        // Equality slot for slot shows the canonical text loses no value or kind: 12345.678, 2.0
        // and 1000000 all come back as the same kind 3 reals.
        EXPECT_EQ(again, line) << c.typed;
    }
}

// A failing validation leaves the line as it was: a set that lost its
// TEMPBOOL2 line must not lose the operands of the lines that use it.
TEST(EquationParser, FailedValidationKeepsTheLine) {
    // The set defines TEMPBOOL2 (target 0, index 2), which the user line reads through its kind 6
    // operand.
    EquationSet set;
    set.Append(MakeLine(0, 2, {{0, 1, 0}}));
    CEquation user = MakeLine(1, 1, {{2, 6, 3}, {257, 5, 0}});
    ASSERT_TRUE(ValidateLine(user, user.GetExpressionText(), set, BuiltTemplate::Dict()).valid);
    const CEquation before = user;
    // Clearing the set removes that definition, so revalidating the same text must fail with error
    // 9.
    set.MutableLines().clear();
    const LineValidation v = ValidateLine(user, user.GetExpressionText(), set, BuiltTemplate::Dict());
    EXPECT_FALSE(v.valid);
    EXPECT_EQ(v.preview, "Error 9 - TEMP USED BEFORE DEFINITION");
    // The refused validation must leave every field as it was, operands included.
    EXPECT_EQ(user, before);
}

}  // namespace
}  // namespace ferrolyn::test
