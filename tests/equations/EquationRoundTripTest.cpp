// Every line the line dialog accepts goes to the controller and comes back
// as itself: generated lines over the whole vocabulary (every operator in
// every position, every operand and target kind) compile, read back as the
// same line and compile again to the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "EquationTestSupport.h"
#include "equations/EquationFile.h"

namespace ferrolyn::test {
namespace {

const Dictionary& Dict() { return BuiltTemplate::Dict(); }

const std::vector<std::string>& Operands() {
    static const std::vector<std::string> operands = {
        "TRUE", "FALSE", "ON", "OFF", "PI", "E", "0", "1", "255", "2.5", "-3.5", "300", "1E10",
        "USERBOOL1", "USERBOOL100", "USERFLOAT1", "USERFLOAT100", "TIMER1", "TIMER16", "ANA_OUT1", "ANA_OUT6",
        "TEMPBOOL1", "TEMPFLOAT1", "@" + std::to_string(kRefTemperature)};
    return operands;
}

// Every token the language has, NULL and ":=" included (typed, they are refused).
std::vector<std::string> Operators() { return {EquationOperatorTokens.begin(), EquationOperatorTokens.end()}; }

bool IsUnary(const std::string& token) {
    for (int t = 0; t < kTokenCount; ++t)
        if (token == EquationOperatorTokens[t]) return CEquation::IsUnaryOperator(t);
    return false;
}

struct Target {
    int target;
    int index;
};
// One of each kind: temporaries (named by no other line), registers, the
// first and last digital output, an alarm, a timer, an analog output, unused.
constexpr Target kTargets[] = {{kTargetTempBool, 2}, {kTargetUserBool, 7},   {kTargetTempFloat, 2},
                               {kTargetUserFloat, 9}, {kTargetDigOutFirst, 1}, {kTargetDigOutLast, 78},
                               {kTargetAlarm, 4},     {kTargetTimerFirst + 2, 3}, {kTargetAnaOutFirst + 5, 6},
                               {kTargetNotUsed, 0}};

// A token text shaped like the language: mostly operand, operator, operand,
// with unary operators before operands, IF after a first operand or at the
// start, and now and then any token anywhere.
std::string Generate(std::mt19937& rng) {
    const std::vector<std::string>& operands = Operands();
    static const std::vector<std::string> operators = Operators();
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    std::string text;
    auto put = [&](const std::string& token) { text += token + " "; };
    const int operatorsWanted = static_cast<int>(rng() % 6);
    switch (rng() % 4) {
    case 0: put(pick(operands)); put("IF"); break;
    case 1: put("IF"); break;
    default: break;
    }
    for (int n = 0;; ++n) {
        while (rng() % 4 == 0) put(pick(operators));
        if (rng() % 5 == 0) put(rng() % 2 ? "NOT" : pick(operators));
        put(pick(operands));
        if (n >= operatorsWanted) break;
        std::string op = pick(operators);
        while (IsUnary(op) && rng() % 4) op = pick(operators);
        put(op);
        if (rng() % 6 == 0) put("NOT");
    }
    return text;
}

// The temporaries the generated lines name: the first two lines of every set.
EquationSet Helpers() {
    EquationSet set;
    CEquation tempBool, tempFloat;
    tempBool.target = kTargetTempBool;
    tempBool.index = 1;
    tempFloat.target = kTargetTempFloat;
    tempFloat.index = 1;
    EXPECT_TRUE(Type(tempBool, "USERBOOL1 AND USERBOOL2", set).valid);
    set.Append(tempBool);
    EXPECT_TRUE(Type(tempFloat, "USERFLOAT1 + 1.5", set).valid);
    set.Append(tempFloat);
    return set;
}

// What the controller file keeps of an operand: named constants become
// numbers, reals single precision, a temporary the position of its line.
std::pair<int, double> Kept(const CEquation& line, int p, const EquationSet& set) {
    int kind = line.kind[p];
    double value = line.operand[p];
    if (kind == kKindConstant) {
        const auto& c = EquationConstants[static_cast<std::size_t>(value)];
        kind = value < 4 ? kKindInteger : kKindReal;
        value = c.value;
    }
    if (kind == kKindReal) value = static_cast<float>(value);
    if (kind == kKindTempBool || kind == kKindTempFloat)
        value = set.FindTargetLine(kind == kKindTempBool ? kTargetTempBool : kTargetTempFloat, static_cast<int>(value));
    return {kind, value};
}

// Empty when the line survives push, pull and push; else what went wrong.
std::string RoundTrip(const EquationSet& set) {
    const CompileResult first = CompileEquationSet(set, Dict());
    if (!first.ok) return "not compiled: " + first.message;
    EquationSet read;
    const DecodeResult decoded = DecodeEquationFile(first.bytes, Dict(), read);
    if (!decoded.ok) return "not read back: " + decoded.error;
    if (read.Lines().size() != set.Lines().size()) return "read back as " + std::to_string(read.Lines().size()) + " lines";
    for (std::size_t i = 0; i < set.Lines().size(); ++i) {
        const CEquation& was = set.Lines()[i];
        const CEquation& is = read.Lines()[i];
        const std::string where = "line " + std::to_string(i + 1) + " read back as " + is.GetExpressionText() + ": ";
        if (is.op != was.op) return where + "other operators";
        for (int p = 0; p < kEquationSlots; ++p)
            if (Kept(is, p, read) != Kept(was, p, set)) return where + "other operand " + std::to_string(p + 1);
        if (is.disabled != was.disabled) return where + "other enabled flag";
        // A temporary no line names comes back as a line of its own sort or unused.
        const bool temp = was.target == kTargetTempBool || was.target == kTargetTempFloat;
        if (temp ? is.target != was.target && is.target != kTargetNotUsed
                 : is.target != was.target || (was.target != kTargetNotUsed && is.index != was.index))
            return where + "another target";
    }
    const CompileResult again = CompileEquationSet(read, Dict());
    if (!again.ok) return "read back, not compiled again: " + again.message;
    if (again.bytes != first.bytes) return "compiled again to other bytes";
    return "";
}

// Collects what the lines that passed held, and the first faults.
class Checker {
public:
    explicit Checker(const EquationSet& helpers) : helpers_(helpers) {}

    void Check(const Target& t, int disabled, const std::string& text) {
        CEquation line;
        line.target = t.target;
        line.index = static_cast<std::int16_t>(t.index);
        line.disabled = disabled;
        if (!Type(line, text, helpers_).valid) return;
        ++accepted[t.target];
        for (int j = 0; j < 4; ++j)
            if (line.Token(j) != kTokNull) seen.insert({line.op[j], j});
        EquationSet set = helpers_;
        set.Append(line);
        const std::string fault = RoundTrip(set);
        if (!fault.empty() && ++faults <= 10)
            ADD_FAILURE() << EquationTargetKeyword(t.target) << t.index << " = " << text << "(accepted as "
                          << line.GetExpressionText() << "): " << fault;
    }

    // (operator slot as the line holds it, slot number), for the lines that passed.
    std::set<std::pair<int, int>> seen;
    std::map<int, int> accepted;
    int faults = 0;

private:
    const EquationSet& helpers_;
};

// Every sequence of up to four operators as a line's operators, with
// operands where the sequence needs them (before a binary operator, after
// the last; none before an alarm's leading IF), the operands taken in turn
// and the targets spread over the sequences.
TEST(EquationRoundTrip, EveryOperatorSequenceThatIsAcceptedComesBackAsTyped) {
    const EquationSet helpers = Helpers();
    Checker checker(helpers);
    // The typed operators (the soup below types NULL and ":=" too), and the
    // logical ones with the NOT that becomes their flag.
    std::vector<std::string> operators(EquationOperatorTokens.begin() + kTokNot, EquationOperatorTokens.end());
    for (const char* flagged : {"AND NOT", "XOR NOT", "OR NOT"}) operators.push_back(flagged);
    const std::vector<std::string>& operands = Operands();
    const std::size_t base = operators.size();
    std::size_t nextOperand = 0, sequence = 0;
    auto operand = [&] { return operands[nextOperand++ % operands.size()] + " "; };
    for (int length = 0; length <= 4; ++length) {
        std::size_t count = 1;
        for (int i = 0; i < length; ++i) count *= base;
        for (std::size_t code = 0; code < count; ++code, ++sequence) {
            // Spread over the targets without following any digit of the sequence.
            const Target& t = kTargets[(sequence * 2654435761u >> 7) % std::size(kTargets)];
            std::string text;
            std::size_t rest = code;
            for (int i = 0; i < length; ++i, rest /= base) {
                const std::string& op = operators[rest % base];
                const bool leadingAlarmIf = i == 0 && op == "IF" && t.target == kTargetAlarm;
                if (!IsUnary(op) && !leadingAlarmIf) text += operand();
                text += op + " ";
            }
            text += operand();
            checker.Check(t, static_cast<int>(sequence % 2), text);
        }
    }
    for (const Target& t : kTargets) EXPECT_GT(checker.accepted[t.target], 100) << EquationTargetKeyword(t.target);
    // Every operator the dialog takes reached every slot it may hold, and no
    // other: IF leads, a function opens the expression, a NOT of its own
    // opens it or the condition, IFF and a first ANOP are refused, and a
    // NOT after a logical operator is that operator's flag.
    for (int token = kTokNot; token < kTokenCount; ++token) {
        for (int j = 0; j < 4; ++j) {
            const bool unary = CEquation::IsUnaryOperator(token);
            const bool possible = token != kTokIff && (token != kTokIf || j == 0) && (token != kTokAnop || j > 0) &&
                                  (!unary || j == 0 || (token == kTokNot && j == 1));
            EXPECT_EQ(checker.seen.count({token, j}), possible ? 1u : 0u) << EquationOperatorTokens[token] << " in slot " << j;
            if (token > kTokOr) continue;
            const bool flagged = token != kTokNot || j == 1;
            EXPECT_EQ(checker.seen.count({token | kNotFlag, j}), flagged ? 1u : 0u)
                << EquationOperatorTokens[token] << " NOT in slot " << j;
        }
    }
}

// Token soup shaped like the language, for what the sequences above do not
// write: several unary operators, NOT anywhere, tokens where none belongs.
TEST(EquationRoundTrip, GeneratedLinesThatAreAcceptedComeBackAsTyped) {
    const EquationSet helpers = Helpers();
    Checker checker(helpers);
    std::mt19937 rng(61);
    for (int round = 0; round < 60000; ++round)
        checker.Check(kTargets[rng() % std::size(kTargets)], static_cast<int>(rng() % 2), Generate(rng));
    for (const Target& t : kTargets) EXPECT_GT(checker.accepted[t.target], 100) << EquationTargetKeyword(t.target);
}

}  // namespace
}  // namespace ferrolyn::test
