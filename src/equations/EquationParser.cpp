#include "equations/EquationParser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "equations/EquationSet.h"
#include "model/Dictionary.h"
#include "model/Param.h"
#include "platform/NumberParse.h"

namespace ferrolyn {

namespace {

// Token classes: what may follow what.
enum TokenClass : int {
    kClassNone = 0,
    kClassLogical = 1,    // NOT AND XOR OR
    kClassSmall = 2,      // TRUE FALSE ON OFF, integers, TEMPBOOLn
    kClassArithmetic = 3, // NULL := + - * / POW ABS SQRT SQR EXP LN LOG ANOP
    kClassReal = 4,       // PI E, reals, TEMPFLOATn
    kClassCompare = 5,    // IFF ENDIF != <= >= > < =
    kClassIf = 6,
    kClassRegister = 7,   // USERBOOLn USERFLOATn TIMERn ANA_OUTn @references
};

int TokenClassOf(int token) {
    if (token >= kTokNot && token <= kTokOr) return kClassLogical;
    if (token == kTokIf) return kClassIf;
    if (token >= kTokIff && token <= kTokEqual) return kClassCompare;
    return kClassArithmetic;
}

bool IsOperandClass(int c) { return c == kClassSmall || c == kClassReal || c == kClassRegister; }
// Comparisons join two operands like any other operator: one at the start,
// the end or beside another operator would leave the slots in an order the
// line's text and the controller file cannot show.
bool IsOperatorClass(int c) { return c == kClassLogical || c == kClassArithmetic || c == kClassCompare; }
bool IsComparison(int token) { return token >= kTokNotEqual && token <= kTokEqual; }

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool BeginsLongerToken(const std::string& s, std::size_t pos, std::string_view token) {
    for (const char* other : EquationOperatorTokens) {
        const std::string_view o(other);
        if (o.size() > token.size() && o.starts_with(token) && s.compare(pos, o.size(), o) == 0) return true;
    }
    return false;
}

bool EndsWithConstant(const std::string& s, std::size_t pos) {
    for (const EquationConstant& c : EquationConstants) {
        const std::string_view name(c.name);
        if (pos >= name.size() && s.compare(pos - name.size(), name.size(), name) == 0) return true;
    }
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The register number after a keyword, read as the C library reads it
// (optional sign, digits up to the first other character, 0 when none),
// saturated instead of wrapping so that a huge number stays out of range.
long RegisterNumber(std::string_view rest) {
    std::size_t i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    long n = 0;
    for (; i < rest.size() && IsDigit(rest[i]); ++i) n = std::min<long>(n * 10 + (rest[i] - '0'), 1000000);
    return negative ? -n : n;
}

// A decimal number in the C locale; hexadecimal, infinities and NaN are not
// numbers here.
bool ReadNumber(std::string_view token, double& value) {
    if (token.empty()) return false;
    for (char c : token)
        if (!IsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'E') return false;
    const std::optional<double> number = ParseNumber<double>(token);
    if (number) value = *number;
    return number.has_value();
}

class Parser {
public:
    Parser(CEquation& line, const EquationSet& set, const Dictionary& dictionary)
        : line_(line), set_(set), dictionary_(dictionary) {}

    ParseOutcome Run(std::string_view text);

private:
    ParseResult Token(const std::string& token, int& c);
    const char* reason_ = nullptr;
    bool PutOperand(double value, int kind) {
        if (operands_ >= kEquationSlots) return false;
        line_.operand[operands_] = value;
        line_.kind[operands_] = kind;
        ++operands_;
        return true;
    }
    bool PutOperator(int token) {
        if (operators_ >= kEquationSlots) return false;
        line_.op[operators_++] = token;
        return true;
    }

    CEquation& line_;
    const EquationSet& set_;
    const Dictionary& dictionary_;
    int operators_ = 0;
    int operands_ = 0;
    int freeNots_ = 0;
    bool notAfterOperand_ = false;
    int prev_ = kClassNone;
    bool mergedNot_ = false;
};

// Refusals beyond the language's own list stay: each stops a line whose compiled form would differ from its text.
ParseResult Parser::Token(const std::string& token, int& c) {
    mergedNot_ = false;
    for (int t = 0; t < kTokenCount; ++t) {
        if (token != EquationOperatorTokens[t]) continue;
        c = TokenClassOf(t);
        if (t == kTokNot && prev_ == kClassLogical && operators_ > 0) {
            // NOT after a logical operator is that operator's flag; a second
            // one would silently cancel the first, so it is refused.
            if (line_.op[operators_ - 1] & kNotFlag) return PARSE_MISSING_OPERAND;
            line_.op[operators_ - 1] |= kNotFlag;
            mergedNot_ = true;
            return PARSE_OK;
        }
        // NULL and ":=" are what the compiler puts around an expression;
        // typed, they would end the expression in the middle.
        if (t == kTokNull || t == kTokAssign) return PARSE_UNRECOGNIZED;
        // IFF has IF's code in the controller file, so it would come back
        // (and run) as IF, in another place.
        if (t == kTokIff) {
            reason_ = "the controller file holds IFF as IF";
            return PARSE_UNRECOGNIZED;
        }
        // The controller file's first operator ANOP marks a line of one
        // operand; reading drops it, and the line's operands lose their join.
        if (t == kTokAnop && (operators_ == 0 || (operators_ == 1 && line_.op[0] == kTokIf))) {
            reason_ = "ANOP cannot be the first operator; the controller file reads it as none";
            return PARSE_SYNTAX_ERROR;
        }
        // A function stands before its operand, never between two.
        if (t != kTokNot && CEquation::IsUnaryOperator(t) && IsOperandClass(prev_)) return PARSE_SYNTAX_ERROR;
        if (!PutOperator(t)) return PARSE_TOO_MANY_OPERATIONS;
        if (t == kTokNot) {
            ++freeNots_;
            if (IsOperandClass(prev_)) notAfterOperand_ = true;
        }
        if (t == kTokIf && operators_ > 1) return PARSE_OPERATOR_BEFORE_IF;
        // An alarm's value is the implied 1.0 that IF puts first: a value
        // written before IF would be dropped and the alarm raised always.
        if (t == kTokIf && line_.target == kTargetAlarm && operands_ > 0) return PARSE_SYNTAX_ERROR;
        if (t == kTokIf && line_.target == kTargetAlarm && !PutOperand(1.0, kKindInteger))
            return PARSE_TOO_MANY_OPERATIONS;
        return PARSE_OK;
    }
    for (std::size_t k = 0; k < EquationConstants.size(); ++k) {
        if (token != EquationConstants[k].name) continue;
        c = k < 4 ? kClassSmall : kClassReal;
        return PutOperand(static_cast<double>(k), kKindConstant) ? PARSE_OK : PARSE_TOO_MANY_OPERATIONS;
    }
    for (int target = 0; target < kTargetCount; ++target) {
        const std::string_view keyword = EquationTargetKeyword(target);
        if (!token.starts_with(keyword)) continue;
        // Outputs and alarms are never read by an expression, and comments
        // and unused lines are no registers.
        if ((target >= kTargetDigOutFirst && target <= kTargetAlarm) || target == kTargetComment ||
            target == kTargetNotUsed)
            return PARSE_UNRECOGNIZED;
        const long n = RegisterNumber(std::string_view(token).substr(keyword.size()));
        if (target == kTargetTempBool || target == kTargetTempFloat) {
            if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max() ||
                set_.FindTargetLine(target, static_cast<int>(n)) == 0)
                return PARSE_TEMP_UNDEFINED;
            c = target == kTargetTempBool ? kClassSmall : kClassReal;
            return PutOperand(static_cast<double>(n), target == kTargetTempBool ? kKindTempBool : kKindTempFloat)
                       ? PARSE_OK
                       : PARSE_TOO_MANY_OPERATIONS;
        }
        c = kClassRegister;
        long limit = 100;
        if (target >= kTargetTimerFirst) limit = 16;
        if (target >= kTargetAnaOutFirst) limit = kTargetAnaOutLast - kTargetAnaOutFirst + 1;
        if (n < 1 || n > limit) return PARSE_INDEX_OUT_OF_RANGE;
        return PutOperand(static_cast<double>(target) * 256 + static_cast<double>(n), kKindRegister)
                   ? PARSE_OK
                   : PARSE_TOO_MANY_OPERATIONS;
    }
    if (token[0] == '@') {
        const std::string_view digits = std::string_view(token).substr(1);
        if (digits.empty()) return PARSE_UNRECOGNIZED;
        for (char ch : digits)
            if (!IsDigit(ch)) return PARSE_UNRECOGNIZED;
        const std::optional<std::uint32_t> number = ParseNumber<std::uint32_t>(digits);
        if (!number) return PARSE_INVALID_REGISTER;
        const std::uint32_t id = *number;
        const CParam* param = dictionary_.FindParamById(id);
        if (!param || (param->GetDataType() == 0 && param->EnumTexts().empty())) return PARSE_INVALID_REGISTER;
        c = kClassRegister;
        return PutOperand(static_cast<double>(id), kKindReference) ? PARSE_OK : PARSE_TOO_MANY_OPERATIONS;
    }
    double value = 0;
    if (!ReadNumber(token, value)) return PARSE_UNRECOGNIZED;
    if (value > 255 || value < 0 || token.find('.') != std::string::npos) {
        // The controller holds reals in 32 bits: a value beyond them would
        // reach it as infinity, or as 0 when it is too small.
        if (!FitsSingle(value)) return PARSE_UNRECOGNIZED;
        c = kClassReal;
        if (value < 0 && IsOperandClass(prev_)) {
            // "3 -2": the sign is the operator between two operands.
            if (!PutOperator(kTokMinus)) return PARSE_TOO_MANY_OPERATIONS;
            value = -value;
            prev_ = kClassArithmetic;
        }
        return PutOperand(value, kKindReal) ? PARSE_OK : PARSE_TOO_MANY_OPERATIONS;
    }
    // Without a point a number is whole: 15E-1 would reach the controller as
    // the byte 1, and 1E-50 as 0.
    if (value != std::floor(value)) return PARSE_UNRECOGNIZED;
    c = kClassSmall;
    return PutOperand(value, kKindInteger) ? PARSE_OK : PARSE_TOO_MANY_OPERATIONS;
}

ParseOutcome Parser::Run(std::string_view text) {
    line_.operand.fill(0.0);
    line_.kind.fill(0);
    line_.op.fill(0);
    ParseOutcome outcome;
    int first = kClassNone;
    bool any = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        pos = end;
        outcome.offset = start;
        outcome.length = end - start;
        const std::string token = Upper(text.substr(start, end - start));
        int c = kClassNone;
        const ParseResult r = Token(token, c);
        if (r != PARSE_OK) {
            outcome.result = r;
            outcome.reason = reason_;
            return outcome;
        }
        if (!mergedNot_) {
            if (IsOperatorClass(c) && prev_ == kClassIf &&
                !(c == kClassLogical && CEquation::IsUnaryOperator(line_.Token(operators_ - 1)))) {
                outcome.result = PARSE_MISSING_OPERAND;
                return outcome;
            }
            if (IsOperatorClass(c) && IsOperatorClass(prev_)) {
                outcome.result = PARSE_MISSING_OPERAND;
                return outcome;
            }
            if (IsOperandClass(c) && IsOperandClass(prev_)) {
                outcome.result = PARSE_SYNTAX_ERROR;
                return outcome;
            }
        }
        prev_ = c;
        if (!any) first = c;
        any = true;
    }
    if (!any) {
        outcome.result = PARSE_NO_VALUE;
        return outcome;
    }
    auto fail = [&outcome](ParseResult r) {
        outcome.result = r;
        return outcome;
    };
    if (IsOperatorClass(prev_) || prev_ == kClassIf) return fail(PARSE_MISSING_OPERAND);
    if ((IsOperatorClass(first) || first == kClassIf) && !CEquation::IsUnaryOperator(line_.op[0]) &&
        line_.op[0] != kTokIf)
        return fail(PARSE_MISSING_OPERAND);
    if (line_.op[0] == kTokIf && line_.target != kTargetAlarm) {
        const bool ok = line_.op[1] == kTokNot ? operands_ >= operators_ : operands_ > operators_;
        if (!ok) return fail(PARSE_MISSING_OPERAND);
    }
    for (int k = 3; k >= 0; --k) {
        if (!IsComparison(line_.Token(k))) continue;
        if (line_.kind[k + 1] == kKindNone) return fail(PARSE_MISSING_OPERAND);
        break;
    }
    if (operators_ > 4) {
        line_.op[4] = 0;
        return fail(PARSE_TOO_MANY_OPERATIONS);
    }
    if (operands_ == operators_ + 1 && freeNots_ > 0) return fail(PARSE_SYNTAX_ERROR);
    // A NOT between two operands joins nothing, whatever else the line holds.
    if (notAfterOperand_) return fail(PARSE_SYNTAX_ERROR);
    return outcome;
}

}  // namespace

const char* ParseResultText(int code) {
    static const char* const kTexts[] = {
        "PARSE OK",
        "NO VALUE SPECIFIED",
        "UNRECOGNIZED ENTRY",
        "INVALID REGISTER ID",
        "INDEX OUT OF RANGE",
        "SYNTAX ERROR",
        "MISSING OPERAND",
        "ILLEGAL BOOLEAN ARGUMENT",
        "MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED",
        "TEMP USED BEFORE DEFINITION",
        "NO OPERATORS ALLOWED BEFORE IF",
        "ERROR READING FILE",
        "ERROR WRITING TO FILE",
    };
    return code >= 0 && code <= PARSE_WRITE_ERROR ? kTexts[code] : "";
}

std::string ParseErrorText(int code) { return "Error " + std::to_string(code) + " - " + ParseResultText(code); }

std::string NormalizeExpression(std::string_view text, int target) {
    if (target == kTargetComment) return std::string(text);
    std::string s = Upper(text);
    for (const char* tokenText : EquationOperatorTokens) {
        const std::string_view token(tokenText);
        std::size_t pos = 0;
        while ((pos = s.find(token, pos)) != std::string::npos) {
            // A typed SQRT or IFF stays whole rather than becoming SQR T or IF F.
            if (BeginsLongerToken(s, pos, token)) {
                pos += token.size();
                continue;
            }
            const std::size_t end = pos + token.size();
            if (end < s.size() && s[end] != ' ' && s[end] != '=' && !(token == "-" && IsDigit(s[end])))
                s.insert(end, " ");
            bool before = false;
            if (pos > 0 && s[pos - 1] != ' ' && (IsDigit(s[pos - 1]) || EndsWithConstant(s, pos))) {
                s.insert(pos, " ");
                before = true;
            }
            pos = end + (before ? 1 : 0);
        }
    }
    return s;
}

ParseOutcome Parse(CEquation& line, std::string_view text, const EquationSet& set, const Dictionary& dictionary) {
    return Parser(line, set, dictionary).Run(text);
}

bool TargetIndexInRange(int target, int index) {
    if (target == kTargetTempBool || target == kTargetUserBool || target == kTargetTempFloat ||
        target == kTargetUserFloat)
        return index >= 1 && index <= 100;
    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) return index == target - 3;
    if (target == kTargetAlarm) return index >= 1 && index <= 10;
    if (target >= kTargetTimerFirst && target <= kTargetTimerLast) return index == target - 82;
    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast) return index == target - 99;
    return target == kTargetComment || target == kTargetNotUsed;
}

LineValidation ValidateLine(CEquation& line, std::string_view expression, const EquationSet& set,
                            const Dictionary& dictionary) {
    LineValidation v;
    if (line.IsComment()) {
        std::string text(expression);
        if (!text.starts_with(kCommentPrefix)) text = std::string(kCommentPrefix) + text;
        line.displayText = text;
        v.valid = true;
        v.expression = std::string(expression);
        v.preview = text;
        return v;
    }
    CEquation parsed = line;
    v.outcome = Parse(parsed, expression, set, dictionary);
    // A register target takes the fourth operator slot for its assignment;
    // temporaries and unused lines carry no target in the controller file
    // (a temporary no line names comes back unused, with its four operators).
    if (v.outcome.result == PARSE_OK && line.target != kTargetTempBool && line.target != kTargetTempFloat &&
        line.target != kTargetNotUsed && parsed.op[3] != 0)
        v.outcome.result = PARSE_TOO_MANY_OPERATIONS;
    if (v.outcome.result != PARSE_OK) {
        v.preview = ParseErrorText(v.outcome.result);
        if (v.outcome.reason) v.preview += std::string(" (") + v.outcome.reason + ")";
        return v;
    }
    v.expression = parsed.GetExpressionText();
    const std::string described = DescribeExpression(v.expression, dictionary);
    const std::string keyword = EquationTargetKeyword(line.target);
    const int t = line.target;
    if ((t >= 0 && t <= kTargetDigOutLast) || (t >= kTargetTimerFirst && t <= kTargetTimerLast) ||
        (t >= kTargetAnaOutFirst && t <= kTargetAnaOutLast))
        v.preview = keyword + std::to_string(line.index) + " = " + described;
    else if (t == kTargetAlarm)
        v.preview = keyword + " " + std::to_string(line.index) + " " + described;
    else
        v.preview = keyword + " = " + described;
    parsed.displayText = v.preview;
    line = parsed;
    v.valid = true;
    return v;
}

}  // namespace ferrolyn
