#pragma once
// One line of an equation set: a target (temporary, user register, digital
// output, user alarm, timer, analog output, comment) and up to five operands
// with the operators between them, in written order. The language's
// vocabulary lives here too: targets, operator tokens with their controller
// codes, and the named constants.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrolyn {

class Archive;
class Dictionary;

enum EquationTarget : int {
    kTargetTempBool = 0,
    kTargetUserBool = 1,
    kTargetTempFloat = 2,
    kTargetUserFloat = 3,
    kTargetDigOutFirst = 4,
    kTargetDigOutLast = 81,
    kTargetAlarm = 82,
    kTargetTimerFirst = 83,
    kTargetTimerLast = 98,
    kTargetComment = 99,
    kTargetAnaOutFirst = 100,
    kTargetAnaOutLast = 105,
    kTargetNotUsed = 106,
    kTargetCount = 107,
};

enum OperandKind : int {
    kKindNone = 0,
    kKindConstant = 1,   // number of the named constant
    kKindInteger = 2,    // 0..255
    kKindReal = 3,
    kKindReference = 4,  // ParamId
    kKindRegister = 5,   // target * 256 + number
    kKindTempBool = 6,   // number of the temporary
    kKindTempFloat = 7,
};
constexpr int kOperandKindCount = 8;

// Token numbers of EquationOperatorTokens.
enum EquationToken : int {
    kTokNull = 0, kTokAssign, kTokNot, kTokAnd, kTokXor, kTokOr, kTokIf, kTokIff, kTokEndif,
    kTokNotEqual, kTokLessEqual, kTokGreaterEqual, kTokGreater, kTokLess, kTokEqual,
    kTokPlus, kTokMinus, kTokTimes, kTokDivide, kTokPow, kTokAbs, kTokSqrt, kTokSqr, kTokExp,
    kTokLn, kTokLog, kTokAnop,
};
constexpr int kTokenCount = 27;
// Set on an operator slot: a NOT applies after this operator.
constexpr int kNotFlag = 256;

extern const std::array<const char*, kTokenCount> EquationOperatorTokens;
extern const std::array<std::uint16_t, kTokenCount> EquationTokenCodes;

struct EquationConstant {
    const char* name;
    double value;
};
extern const std::array<EquationConstant, 6> EquationConstants;

// The keyword of a target number ("TEMPBOOL" ... "<NOT USED>"); "" outside 0..106.
const char* EquationTargetKeyword(int target);

constexpr int kEquationSlots = 5;
constexpr int kMaxEquationLines = 200;
constexpr std::string_view kCommentPrefix = ";  ";

class CEquation {
public:
    CEquation();

    // The file record. Loading with versionZero applies the conversions of
    // the older layout with 38 digital outputs. Throws ArchiveError on a
    // target, kind or operator outside its range.
    void Serialize(Archive& ar, bool versionZero = false);

    // The expression as blank-separated tokens (each followed by a blank).
    std::string GetExpressionText() const;
    std::string FormatOperand(int n) const;
    // "KEYWORDn = described expression"; comment lines are left alone.
    void RebuildText(const Dictionary& dictionary);

    static bool IsUnaryOperator(int token);
    bool IsComment() const { return target == kTargetComment; }
    // Operator slot n's token number and NOT flag.
    int Token(int n) const { return op[n] & 0xFF; }
    bool HasNot(int n) const { return (op[n] & kNotFlag) != 0; }

    bool operator==(const CEquation&) const = default;

    std::string displayText;
    std::int32_t target = kTargetTempBool;
    std::int16_t index = 0;
    std::int32_t disabled = 0;
    std::array<double, kEquationSlots> operand{};
    std::array<std::int32_t, kEquationSlots> kind{};
    std::array<std::int32_t, kEquationSlots> op{};
};

// A readable text for one token: "@id" becomes table label, parameter name
// and record name ("???" when no parameter has the id), anything else is
// upper-cased.
std::string FormatParameterReference(std::string_view token, const Dictionary& dictionary);
// Each token of an expression text in its readable form; "0" when empty.
std::string DescribeExpression(std::string_view expression, const Dictionary& dictionary);

// Operand values are doubles from files: these convert them without
// undefined behaviour when a value lies outside the target type.
std::int64_t OperandToInt(double value);
std::uint32_t OperandToParamId(double value);

// Whether the controller's 32-bit real holds the value: finite, not beyond
// the largest single once rounded, and not a non-zero that would become 0.
bool FitsSingle(double value);

}  // namespace ferrolyn
