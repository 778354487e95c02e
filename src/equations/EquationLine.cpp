/*
 * Holds the equation vocabulary tables and the safe conversions of operand doubles. It also
 * formats and serializes single equation lines. A loaded line gets a raw display text in which
 * references show as "@nnnnnnnn". RebuildText later replaces that text with dictionary names.
 * GetExpressionText rebuilds the written order from the operator slots. FormatOperand renders each
 * operand by its kind.
 */
#include "equations/EquationLine.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Dictionary.h"
#include "model/Param.h"
#include "platform/Archive.h"
#include "platform/NumberParse.h"

namespace ferrolyn {

// Indexed by EquationToken, so the order must match that enum and EquationTokenCodes.
const std::array<const char*, kTokenCount> EquationOperatorTokens = {
    "NULL", ":=", "NOT", "AND", "XOR", "OR", "IF", "IFF", "ENDIF", "!=", "<=", ">=", ">", "<",
    "=", "+", "-", "*", "/", "POW", "ABS", "SQRT", "SQR", "EXP", "LN", "LOG", "ANOP",
};

// The controller code of each token at the same index; IF and IFF share 268.
const std::array<std::uint16_t, kTokenCount> EquationTokenCodes = {
    256, 258, 267, 277, 279, 278, 268, 268, 270, 298, 301, 302, 299, 300,
    297, 317, 318, 319, 320, 321, 337, 339, 338, 340, 341, 342, 343,
};

// A constant operand stores its index into this table; TRUE and ON both stand for 1.0.
const std::array<EquationConstant, 6> EquationConstants = {{
    {"TRUE", 1.0}, {"FALSE", 0.0}, {"ON", 1.0}, {"OFF", 0.0}, {"PI", 3.14159265359}, {"E", 2.718281828459},
}};

// Range checks cover the digital outputs, timers and analog outputs; for example, target 90 gives
// "TIMER", and -1 or 107 give "".
const char* EquationTargetKeyword(int target) {
    if (target == kTargetTempBool) return "TEMPBOOL";
    if (target == kTargetUserBool) return "USERBOOL";
    if (target == kTargetTempFloat) return "TEMPFLOAT";
    if (target == kTargetUserFloat) return "USERFLOAT";
    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) return "DIGOUT";
    if (target == kTargetAlarm) return "Set User Alarm";
    if (target >= kTargetTimerFirst && target <= kTargetTimerLast) return "TIMER";
    if (target == kTargetComment) return "<COMMENT>";
    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast) return "ANA_OUT";
    if (target == kTargetNotUsed) return "<NOT USED>";
    return "";
}

// The bounds sit just inside the int64 range, so the cast is always defined; NaN gives 0.
std::int64_t OperandToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Example: 1e-50 rounds to a float 0, so it does not fit. A value just above the float maximum but
// below kOverflow rounds down to that maximum, so it fits. 1e39 does not fit.
bool FitsSingle(double value) {
    if (!std::isfinite(value)) return false;
    // Halfway between the largest single and 2^128: from here on the
    // nearest single is infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    const double size = std::fabs(value);
    if (size >= kOverflow) return false;
    if (size > std::numeric_limits<float>::max()) return true;
    return value == 0.0 || static_cast<float>(value) != 0.0f;
}

// A negative id, or one above 32 bits, becomes 0.
std::uint32_t OperandToParamId(double value) {
    const std::int64_t v = OperandToInt(value);
    if (v < 0 || v > 0xFFFFFFFFLL) return 0;
    return static_cast<std::uint32_t>(v);
}

namespace {

// Returns "0" when the number does not fit the buffer.
std::string ToChars(double v, std::chars_format format, int precision = -1) {
    char buf[512];
    const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, format)
                                 : std::to_chars(buf, buf + sizeof buf, v, format, precision);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

// Whether the parser would read the text back as a real of this value.
bool ReadsBackAsReal(const std::string& text, double v) {
    const std::optional<double> d = ParseNumber<double>(text);
    if (!d || *d != v) return false;
    return text.find('.') != std::string::npos || *d > 255 || *d < 0;
}

// A real keeps both its value and its kind through its text, since the line
// is parsed from it again ("%G" would show 2.0 as the integer 2 and 12345.678
// as 12345.7): the short general form when that is exact, else the shortest
// plain decimal.
std::string FormatReal(double v) {
    if (!std::isfinite(v)) return ToChars(v, std::chars_format::general);
    // Example: 2.0 gives "2", which fails the real test, so the fixed form gets ".0" and becomes
    // "2.0". 12345.678 gives "12345.7", which fails the value test, so the fixed form "12345.678"
    // is used. 1e20 has an E, so its fixed digits are used; they exceed 255 and are kept.
    std::string g = ToChars(v, std::chars_format::general, 6);
    for (char& c : g) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (g.find('E') == std::string::npos && ReadsBackAsReal(g, v)) return g;
    std::string s = ToChars(v, std::chars_format::fixed);
    if (!ReadsBackAsReal(s, v)) s += ".0";
    return s;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

CEquation::CEquation() : displayText("New Equation") {}

bool CEquation::IsUnaryOperator(int token) {
    return token == kTokNot || token == kTokAbs || token == kTokSqrt || token == kTokSqr || token == kTokLn ||
           token == kTokLog;
}

// Example: register value 775 is 3*256+7 and gives "USERFLOAT7". Reference id 42 gives
// "@00000042". An out-of-range constant or target gives "".
std::string CEquation::FormatOperand(int n) const {
    if (n < 0 || n >= kEquationSlots) return "";
    const double v = operand[n];
    switch (kind[n]) {
    case kKindConstant: {
        const std::int64_t c = OperandToInt(v);
        return c >= 0 && c < static_cast<std::int64_t>(EquationConstants.size()) ? EquationConstants[c].name : "";
    }
    case kKindInteger: return std::to_string(OperandToInt(v));
    case kKindReal: return FormatReal(v);
    case kKindReference: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "@%08lu", static_cast<unsigned long>(OperandToParamId(v)));
        return buf;
    }
    case kKindRegister: {
        const std::int64_t value = OperandToInt(v);
        const std::int64_t t = value / 256;
        if (t < 0 || t >= kTargetCount) return "";
        return std::string(EquationTargetKeyword(static_cast<int>(t))) + std::to_string(value & 0xFF);
    }
    case kKindTempBool: return "TEMPBOOL" + std::to_string(OperandToInt(v));
    case kKindTempFloat: return "TEMPFLOAT" + std::to_string(OperandToInt(v));
    default: return "";
    }
}

std::string CEquation::GetExpressionText() const {
    // A comment stored without the prefix (a hand-made or foreign file) is
    // all text: cutting three characters would lose them at the next edit.
    if (IsComment()) return displayText.starts_with(kCommentPrefix) ? displayText.substr(kCommentPrefix.size()) : displayText;
    // A line with no operator is just its single operand.
    if (Token(0) == kTokNull) return FormatOperand(0);
    std::string out;
    int next = 0;
    auto put = [&out](const std::string& s) { out += s; out += ' '; };
    // An alarm line that begins with IF holds the implied 1.0 in operand 0.
    const bool impliedFirst = target == kTargetAlarm && Token(0) == kTokIf;
    // The implied 1.0 in operand 0 is skipped and never printed.
    if (impliedFirst) next = 1;
    // Walks the slots until NULL or ASSIGN. A binary first operator gets operand 0 in front of it.
    // Each operator, with any unary operator after it, is followed by the next operand. Example:
    // a, b with PLUS gives "a + b ".
    for (int j = 0; j < kEquationSlots && Token(j) != kTokNull && Token(j) != kTokAssign; ++j) {
        if (j == 0 && !IsUnaryOperator(Token(0)) && !impliedFirst) put(FormatOperand(next++));
        put(EquationOperatorTokens[Token(j)]);
        // The NOT flag prints after its operator.
        if (HasNot(j)) put("NOT");
        // A unary operator after this one stands before the same operand.
        if (j + 1 < kEquationSlots && IsUnaryOperator(Token(j + 1))) {
            // Consumes the unary slot, so the loop does not print it twice.
            ++j;
            put(EquationOperatorTokens[Token(j)]);
            if (HasNot(j)) put("NOT");
        }
        put(FormatOperand(next++));
    }
    return out;
}

std::string FormatParameterReference(std::string_view token, const Dictionary& dictionary) {
    if (token.empty() || token[0] != '@') return Upper(token);
    const std::optional<std::uint32_t> number = ParseNumber<std::uint32_t>(token.substr(1));
    if (!number) return "???";
    const std::uint32_t id = *number;
    const CParam* param = dictionary.FindParamById(id);
    if (!param) return "???";
    const auto it = dictionary.ColumnNameMap().find(ParamIdColumnKey(id));
    if (it == dictionary.ColumnNameMap().end()) return "???";
    // The table name is the column name up to its first "%%", or the whole name when it has none.
    const std::string table = it->second.substr(0, it->second.find("%%"));
    return dictionary.GetTableLabel(table) + " " + param->GetDisplayName() + " " +
           dictionary.GetRecordName(table, ParamIdRow(id));
}

std::string DescribeExpression(std::string_view expression, const Dictionary& dictionary) {
    std::string out;
    std::size_t pos = 0;
    while (pos < expression.size()) {
        // Runs of blanks are skipped, so the output is joined by single blanks.
        const std::size_t start = expression.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = expression.find(' ', start);
        if (end == std::string_view::npos) end = expression.size();
        if (!out.empty()) out += ' ';
        out += FormatParameterReference(expression.substr(start, end - start), dictionary);
        pos = end;
    }
    return out.empty() ? "0" : out;
}

void CEquation::RebuildText(const Dictionary& dictionary) {
    if (IsComment()) return;
    displayText = std::string(EquationTargetKeyword(target)) + std::to_string(index) + " = " +
                  DescribeExpression(GetExpressionText(), dictionary);
}

// Stored layout: the target, then the text for a comment. Otherwise it is the index, five
// (operand, kind, op) triples, and the disabled flag. Loading reads the same order.
void CEquation::Serialize(Archive& ar, bool versionZero) {
    if (ar.IsStoring()) {
        ar.WriteI32(target);
        if (IsComment()) {
            ar.WriteString(displayText);
            return;
        }
        ar.WriteI16(index);
        for (int i = 0; i < kEquationSlots; ++i) {
            ar.WriteF64(operand[i]);
            ar.WriteI32(kind[i]);
            ar.WriteI32(op[i]);
        }
        ar.WriteI32(disabled);
        return;
    }
    const std::size_t targetAt = ar.Offset();
    target = ar.ReadI32();
    // The older layout had 38 digital outputs: everything after them moved
    // up by 40, the comment (59) included, so convert before deciding.
    if (versionZero && target >= 42) target += 40;
    // Offsets are taken before each read, so an error points at the start of the bad field.
    if (target < 0 || target >= kTargetCount) ar.Fail(ArchiveCause::BadIndex, targetAt, "equation target out of range");
    if (IsComment()) {
        displayText = ar.ReadString();
        return;
    }
    index = ar.ReadI16();
    for (int i = 0; i < kEquationSlots; ++i) {
        operand[i] = ar.ReadF64();
        const std::size_t kindAt = ar.Offset();
        kind[i] = ar.ReadI32();
        if (kind[i] < 0 || kind[i] >= kOperandKindCount) ar.Fail(ArchiveCause::BadIndex, kindAt, "operand kind out of range");
        const std::size_t opAt = ar.Offset();
        op[i] = ar.ReadI32();
        // An operator slot may hold only a token byte and the NOT flag.
        if ((op[i] & ~(kNotFlag | 0xFF)) != 0 || Token(i) >= kTokenCount)
            ar.Fail(ArchiveCause::BadIndex, opAt, "operator out of range");
        // A register operand carries its target in value/256, so the same shift of 40 applies.
        // Example: 42*256+3 becomes 82*256+3.
        if (versionZero && kind[i] == kKindRegister && OperandToInt(operand[i]) / 256 >= 42) operand[i] += 40 * 256;
    }
    disabled = ar.ReadI32();
    // Built without a dictionary, so references stay as "@nnnnnnnn" until RebuildText runs.
    displayText = std::string(EquationTargetKeyword(target)) + std::to_string(index) + " = " + GetExpressionText();
}

}  // namespace ferrolyn
