/*
 * Compiles an equation set into the controller's binary equation file and decodes such a file back
 * into lines. Compiling revalidates each non-comment line and checks the constant and file size
 * limits. LineEncoder then turns each line into a fixed record of tags, values and operator codes,
 * appending byte constants, real constants and parameter references to shared pools that are
 * written after the records and a zero end record. Decoding reads the same layout, maps tags back
 * to operand kinds, moves the assignment target and IF condition back to their written places and
 * numbers temporaries by first use. RefuseUntypedLines then checks that each line's text types
 * back to the same slots, and WriteControllerFile and ReadControllerFile wrap both directions in
 * file access, progress and messages.
 */
#include "equations/EquationFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "equations/EquationParser.h"
#include "equations/EquationSet.h"
#include "model/DbInfo.h"
#include "model/Dictionary.h"
#include "platform/Archive.h"
#include "platform/NumberParse.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

// Writing copies the nine letters into a zero-filled 20-byte field, while reading compares sizeof
// kMagic bytes, terminating zero included, so the byte after the letters must be zero.
constexpr char kMagic[] = "EQUATIONS";

bool IsTempTarget(int target) { return target == kTargetTempBool || target == kTargetTempFloat; }

std::string LineError(std::size_t line, const std::string& what) {
    return "Equation line " + std::to_string(line + 1) + ": " + what;
}

// A parameter reference as the controller names it: table, column and the
// instance numbers of the row.
bool SplitReference(std::uint32_t id, const Dictionary& dictionary, DbInfo& info) {
    // The dictionary maps the id's column key to "table%%column"; an id with no entry or no
    // separator cannot be named and is refused.
    const auto it = dictionary.ColumnNameMap().find(ParamIdColumnKey(id));
    if (it == dictionary.ColumnNameMap().end()) return false;
    const std::size_t sep = it->second.find("%%");
    if (sep == std::string::npos) return false;
    info.table = it->second.substr(0, sep);
    info.column = it->second.substr(sep + 2);
    int row = ParamIdRow(id);
    int product = 0;
    // In this table the id's low nibble is the product and the next eight bits are the row, in
    // place of ParamIdRow: id 0x123 gives row 0x12 and product 3.
    if (info.table == "batch_product_data") {
        row = (id >> 4) & 0xFF;
        product = id & 0xF;
    }
    const int a = dictionary.GetIndexSize(info.table, 1);
    const int d = dictionary.GetTableDimensions(info.table);
    int index = row, subIndex = 0;
    // The row is split by the table's first index size a into index and a subIndex running 1 to a,
    // not 0 to a-1: with a = 4, row 9 gives index 3, subIndex 1, and row 8 gives index 2, subIndex
    // 4. A zero size or fewer than two dimensions keeps the row as index and drops the product.
    if (a == 0 || d < 2) {
        product = 0;
    } else {
        index = row / a + 1;
        subIndex = row % a;
        if (subIndex == 0) {
            index = row / a;
            subIndex = a;
        }
    }
    // The record holds bytes: a number that does not fit would name
    // another instance.
    if (index < 0 || index > 255 || subIndex < 0 || subIndex > 255 || product < 0 || product > 255) return false;
    info.index = static_cast<std::uint8_t>(index);
    info.subIndex = static_cast<std::uint8_t>(subIndex);
    info.product = static_cast<std::uint8_t>(product);
    // Packing into a throwaway buffer only checks that the record can be built; the bytes written
    // are packed again when the reference pool is output.
    DbInfoBytes ignored;
    return PackDbInfo(info, ignored);
}

// The low byte of an operator slot is its token; a token beyond the table writes the null token's
// code, and the NOT flag raises the code by 4, which SlotOfCode reverses.
std::uint32_t CodeOf(int slot) {
    const int token = slot & 0xFF;
    if (token >= kTokenCount) return EquationTokenCodes[kTokNull];
    return EquationTokenCodes[token] + ((slot & kNotFlag) ? 4u : 0u);
}

// The nearest single; validation let through only values that have one, and
// the largest single is the nearest for those just above it.
float ToSingle(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

// Constants and references shared by all records of one compile; an operand's value field is its
// position in the matching pool, so the pools are filled in record order, the order they are
// written in.
struct Pools {
    std::vector<double> reals;
    std::vector<double> bytes;
    std::vector<DbInfo> references;
};

// Turns one validated line into a record; it runs once per line in compile order, because the
// values of pooled operands are pool positions taken at the moment each operand is encoded.
class LineEncoder {
public:
    LineEncoder(const CEquation& line, const EquationSet& set, Pools& pools) : line_(line), set_(set), pools_(pools) {}

    EQUATION Encode() {
        EQUATION r;
        // Every code slot starts at 268, which stays in each slot the line does not reach.
        r.codes.fill(268);
        std::array<std::int32_t, kEquationSlots> ops = line_.op;
        // k counts operators up to the last non-null of the four code slots and m counts operands
        // up to the last used slot; an assigning line gets one more of each, for ":=" and for its
        // target.
        int k = 0, m = 0;
        for (int j = 0; j < 4; ++j)
            if ((ops[j] & 0xFF) != kTokNull) k = j + 1;
        for (int j = 0; j < kEquationSlots; ++j)
            if (line_.kind[j] != kKindNone) m = j + 1;
        const bool assigns = !IsTempTarget(line_.target) && line_.target != kTargetNotUsed;
        if (assigns) {
            ++k;
            ++m;
        }
        // A line of one bare operand and no operator still gets a first code, IF for a TEMPBOOL
        // line and ANOP otherwise; the decoder takes a leading IF on such a line as the TEMPBOOL
        // mark.
        if (m == 1 && k == 0) ops[0] = line_.target == kTargetTempBool ? kTokIf : kTokAnop;
        r.enabled = line_.disabled ? 0 : 1;
        bool endHandled = false;
        for (int p = 0; p < kEquationSlots; ++p) {
            EncodeOperand(p, r);
            if (p <= 3) {
                r.codes[p] = CodeOf(ops[p]);
                if ((ops[p] & 0xFF) == kTokNull && !endHandled) {
                    endHandled = true;
                    // HandleEnd takes p by reference: each slot it advances past is skipped by
                    // this loop, so neither an operand nor a code is encoded over what it wrote
                    // there.
                    HandleEnd(p, m, r);
                }
            } else if (!endHandled && line_.Token(0) == kTokIf) {
                // Four operators fill every code slot; the condition still
                // comes first, since an IF left in front is dropped on reading.
                endHandled = true;
                HandleEnd(p, m, r);
            }
        }
        return r;
    }

private:
    // Writes one slot's tag and value. Pooled operands carry their pool position, registers and
    // temporaries carry their number less one, and an empty slot keeps kTagEmpty with value 0.
    void EncodeOperand(int p, EQUATION& r) {
        const double v = line_.operand[p];
        std::uint8_t tag = kTagEmpty;
        std::uint32_t value = 0;
        switch (line_.kind[p]) {
        case kKindConstant: {
            // The operand picks a named constant, clamped to 0..5; the first four go to the byte
            // pool and the rest to the reals, the same 1-or-4 split that GetPoolSize charges.
            const auto c = static_cast<std::size_t>(std::clamp<std::int64_t>(OperandToInt(v), 0, 5));
            if (c < 4) {
                tag = kTagByte;
                value = static_cast<std::uint32_t>(pools_.bytes.size());
                pools_.bytes.push_back(EquationConstants[c].value);
            } else {
                tag = kTagReal;
                value = static_cast<std::uint32_t>(pools_.reals.size());
                pools_.reals.push_back(EquationConstants[c].value);
            }
            break;
        }
        case kKindInteger:
            tag = kTagByte;
            value = static_cast<std::uint32_t>(pools_.bytes.size());
            pools_.bytes.push_back(v);
            break;
        case kKindReal:
            tag = kTagReal;
            value = static_cast<std::uint32_t>(pools_.reals.size());
            pools_.reals.push_back(v);
            break;
        case kKindReference:
            tag = kTagReference;
            value = static_cast<std::uint32_t>(pools_.references.size());
            pools_.references.emplace_back();  // filled by the caller, which checked the split
            break;
        case kKindRegister: {
            const std::int64_t x = OperandToInt(v);
            // The operand packs target * 256 + index, the form the decoder builds: 0x0203 is
            // target 2, index 3, and is written as value 2.
            const auto [t, n] = EncodeRegisterTag(static_cast<int>(x / 256), static_cast<int>(x & 0xFF));
            tag = static_cast<std::uint8_t>(t);
            value = static_cast<std::uint32_t>(n - 1);
            break;
        }
        case kKindTempBool:
        case kKindTempFloat: {
            const int target = line_.kind[p] == kKindTempBool ? kTargetTempBool : kTargetTempFloat;
            tag = line_.kind[p] == kKindTempBool ? kTagTempBool : kTagTempFloat;
            // The value is the row FindTargetLine gives for that temporary, less one; the decoder
            // reads it as the number of the record that computes the temporary.
            value = static_cast<std::uint32_t>(set_.FindTargetLine(target, static_cast<int>(OperandToInt(v))) - 1);
            break;
        }
        default: break;
        }
        r.tags[p] = tag;
        r.values[p] = value;
    }

    // Where the written order ends: the controller wants the condition before
    // IF and the target, after ":=", as the last operand.
    void HandleEnd(int& p, int m, EQUATION& r) {
        // Only an IF line with a null code after its first slot is reordered here.
        if (line_.Token(0) == kTokIf && p >= 1) {
            // The operand before IF goes after the condition's operands,
            // however many of the condition's operators are unary (NOT,
            // SQRT ...) and so stand before an operand instead of taking
            // one: "A IF NOT B AND C" is B, C, A with NOT, AND, IF.
            int operands = 0;
            for (int j = 0; j < kEquationSlots; ++j)
                if (line_.kind[j] != kKindNone) operands = j + 1;
            // Slot 0 holds the operand written before IF: it is saved, the other operands shift
            // down one slot, and it is put back after the condition's last operand.
            const std::uint8_t keptTag = r.tags[0];
            const std::uint32_t keptValue = r.values[0];
            // The codes shift down with the operands only when the second code slot carries an
            // operator.
            const bool used1 = line_.op[1] != 0;
            for (int j = 0; j <= 3; ++j) {
                r.tags[j] = r.tags[j + 1];
                r.values[j] = r.values[j + 1];
                if (j <= 2 && used1) r.codes[j] = r.codes[j + 1];
            }
            r.tags[4] = 0;
            r.values[4] = 0;
            r.codes[3] = 256;
            r.codes[p - 1] = 268;
            // operands counts the line's own slots, so the kept operand lands right after the
            // condition: in "A IF NOT B AND C" operands is 3 and A goes to slot 2, after B and C.
            const int last = std::max(operands - 1, 0);
            r.tags[last] = keptTag;
            r.values[last] = keptValue;
            // With no second operator the code at p is set as well and p advanced, so the main
            // loop does not write over it.
            if (!used1 && p <= 3) {
                r.codes[p] = 268;
                ++p;
            }
        }
        const int t = line_.target;
        // An assigning line writes code 258 at p and its target register into operand slot m-1,
        // which Encode already counted in m. The operand slot after it is cleared when it is one
        // of the five, and code p+1 becomes 256 when p is at most 2.
        if (!IsTempTarget(t) && t != kTargetComment && t != kTargetNotUsed && p <= 3 && m >= 1) {
            r.codes[p] = 258;
            const auto [tag, value] = EncodeRegisterTag(t, line_.index);
            r.tags[m - 1] = static_cast<std::uint8_t>(tag);
            r.values[m - 1] = static_cast<std::uint32_t>(value - 1);
            if (m <= 4) {
                r.tags[m] = 0;
                r.values[m] = 0;
            }
            if (p <= 2) r.codes[p + 1] = 256;
            ++p;
        }
    }

    const CEquation& line_;
    const EquationSet& set_;
    Pools& pools_;
};


// Field order and widths set the record layout that ReadRecord mirrors; the decoder's error
// offsets (enabled at 4, tags at 5, values at 10, codes at 30) follow from it and must change with
// it.
void WriteRecord(Archive& ar, const EQUATION& r) {
    ar.WriteU16(r.lineNumber);
    ar.WriteU16(r.lineNumberAgain);
    ar.WriteU8(r.enabled);
    ar.WriteRaw(r.tags.data(), r.tags.size());
    for (std::uint32_t v : r.values) ar.WriteU32(v);
    for (std::uint32_t c : r.codes) ar.WriteU32(c);
    ar.WriteU32(r.reserved);
}

EQUATION ReadRecord(Archive& ar) {
    EQUATION r;
    r.lineNumber = ar.ReadU16();
    r.lineNumberAgain = ar.ReadU16();
    r.enabled = ar.ReadU8();
    ar.ReadRaw(r.tags.data(), r.tags.size());
    for (std::uint32_t& v : r.values) v = ar.ReadU32();
    for (std::uint32_t& c : r.codes) c = ar.ReadU32();
    r.reserved = ar.ReadU32();
    return r;
}

// The operator slot a code stands for, or -1 when no token has it.
int SlotOfCode(std::uint32_t code) {
    // Plain codes are searched first, so a code equal both to a token's own code and to another's
    // code plus 4 reads as the plain token.
    for (int t = 0; t < kTokenCount; ++t)
        if (EquationTokenCodes[t] == code) return t;
    // The NOT flag adds 4 to a logical operator's code (NOT with NOT is 271).
    for (int t = kTokNot; t <= kTokOr; ++t)
        if (EquationTokenCodes[t] + 4u == code) return t | kNotFlag;
    return -1;
}

// The controller keeps reals in single precision: read one back as the
// shortest decimal that gives the same single (3.1415927, not
// 3.1415927410125732), which compiles to the same bytes again.
double SingleAsDecimal(float f) {
    char buf[64];
    // to_chars with no precision gives the shortest text that reads back as the same float; if it
    // fails, or the text does not parse, the float's double value is used.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    if (r.ec != std::errc()) return f;
    return ParseNumber<double>(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(f);
}

// Target and index of a register tag in a target slot. The value is the
// file's: it is checked before any arithmetic, which it could overflow.
bool DecodeTargetTag(int tag, std::uint32_t value, int& target, int& index) {
    // Each group accepts values 0 to count-1, its zero-based index: ten alarms, six analog
    // outputs, 78 digital outputs, 16 timers and 100 of each user register.
    struct Group { int tag; int first; std::uint32_t count; bool numbered; };
    static constexpr Group kGroups[] = {
        {kTagAlarm, kTargetAlarm, 10, false},
        {kTagAnaOut, kTargetAnaOutFirst, 6, true},
        {kTagDigOut, kTargetDigOutFirst, 78, true},
        {kTagTimer, kTargetTimerFirst, 16, true},
        {kTagUserFloat, kTargetUserFloat, 100, false},
        {kTagUserBool, kTargetUserBool, 100, false},
    };
    for (const Group& g : kGroups) {
        if (g.tag != tag) continue;
        if (value >= g.count) return false;
        // Outputs and timers have a target each; registers share theirs.
        target = g.first + (g.numbered ? static_cast<int>(value) : 0);
        // The index is the value plus one: digital output value 4 gives target kTargetDigOutFirst
        // + 4 and index 5.
        index = static_cast<int>(value) + 1;
        return true;
    }
    return false;
}

// Every line read must be one that typing its shown text gives again:
// compiling works from that text, so a record that no typed line produces
// would reach the controller as something else, or not at all, on the next
// push. A line that names an unknown parameter has been reported already
// and holds 0 there; compiling refuses it with its line number.
void RefuseUntypedLines(std::vector<CEquation>& lines, const std::vector<std::size_t>& lineAt,
                        const Dictionary& dictionary, Archive& ar) {
    // The compiler leaves IF in the code slots it skips; after the first
    // empty slot no code is part of the line.
    for (CEquation& line : lines) {
        int j = 0;
        while (j < kEquationSlots && line.Token(j) != kTokNull) ++j;
        for (; j < kEquationSlots; ++j) line.op[j] = 0;
    }
    // The lines read are gathered in a scratch set so validation resolves temporaries among them
    // rather than in the set they will join.
    EquationSet read;
    for (const CEquation& line : lines) read.Append(line);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const CEquation& line = lines[li];
        auto fail = [&](const std::string& why) {
            ar.Fail(ArchiveCause::BadFormat, lineAt[li], "line " + std::to_string(li + 1) + ": " + why);
        };
        bool unknownReference = false;
        for (int p = 0; p < kEquationSlots; ++p)
            if (line.kind[p] == kKindReference && OperandToParamId(line.operand[p]) == 0) unknownReference = true;
        if (unknownReference) continue;
        // The index is checked before validation, so a line can report both an index error and an
        // expression error.
        if (!TargetIndexInRange(line.target, line.index)) fail(ParseErrorText(PARSE_INDEX_OUT_OF_RANGE));
        // A temporary that is only itself computes nothing; the controller
        // would read a value no line ever sets.
        const bool single = line.kind[1] == kKindNone && line.op == decltype(line.op){};
        if (single && IsTempTarget(line.target) &&
            line.kind[0] == (line.target == kTargetTempBool ? kKindTempBool : kKindTempFloat) &&
            OperandToInt(line.operand[0]) == line.index)
            fail("a temporary that only names itself");
        // Validating a copy from the line's own shown text rebuilds its slots; if they differ from
        // the decoded ones, typing that text would give another line.
        CEquation typed = line;
        const LineValidation v = ValidateLine(typed, line.GetExpressionText(), read, dictionary);
        if (!v.valid) fail(v.preview);
        if (typed.kind != line.kind || typed.op != line.op || typed.operand != line.operand)
            fail("reads back as another line");
    }
}

}  // namespace

// Only the tag depends on the target; the index passes through unchanged for callers to lower by
// one, and a target outside every register group gives kTagEmpty.
std::pair<int, int> EncodeRegisterTag(int target, int index) {
    if (target == kTargetUserBool) return {kTagUserBool, index};
    if (target == kTargetUserFloat) return {kTagUserFloat, index};
    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) return {kTagDigOut, index};
    if (target == kTargetAlarm) return {kTagAlarm, index};
    if (target >= kTargetTimerFirst && target <= kTargetTimerLast) return {kTagTimer, index};
    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast) return {kTagAnaOut, index};
    return {kTagEmpty, index};
}

// Counts the pool bytes a line needs, stopping at the first empty slot: an integer takes 1, a real
// 4, a constant 1 or 4 by the same cut-off the encoder uses, and other kinds take none.
int GetPoolSize(const CEquation& line) {
    int size = 0;
    for (int p = 0; p < kEquationSlots && line.kind[p] != kKindNone; ++p) {
        if (line.kind[p] == kKindInteger) size += 1;
        else if (line.kind[p] == kKindReal) size += 4;
        else if (line.kind[p] == kKindConstant) size += OperandToInt(line.operand[p]) < 4 ? 1 : 4;
    }
    return size;
}

CompileResult CompileEquationSet(const EquationSet& set, const Dictionary& dictionary, bool enforceLimits) {
    CompileResult result;
    const std::vector<CEquation>& lines = set.Lines();
    if (lines.empty()) {
        result.message = "No Entries Defined. Nothing to upload.";
        return result;
    }
    // Only lines that validate go to a controller; the copies that pass are
    // what is compiled.
    std::vector<CEquation> compiled;
    std::vector<std::size_t> listPosition;
    // Each line is validated on a copy so the set stays unchanged; the copies' rebuilt slots are
    // what get encoded, and listPosition keeps each copy's list row for messages, since comments
    // are skipped.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].IsComment()) continue;
        CEquation copy = lines[i];
        if (!TargetIndexInRange(copy.target, copy.index)) {
            result.message = LineError(i, ParseErrorText(PARSE_INDEX_OUT_OF_RANGE));
            return result;
        }
        const LineValidation v = ValidateLine(copy, lines[i].GetExpressionText(), set, dictionary);
        if (!v.valid) {
            result.message = LineError(i, v.preview);
            return result;
        }
        compiled.push_back(std::move(copy));
        listPosition.push_back(i);
    }
    const int n = static_cast<int>(compiled.size());
    if (n == 0) {
        result.message = "All lines contain comments. Nothing to upload.";
        return result;
    }
    // Size of the constant area: pool is the byte and real sizes summed, then 4 bytes each for a
    // real block header if any line has a size of 4 or more, for a byte block header if any size
    // is not a multiple of 4, and for the closing zero word. Lines of sizes 1 and 4 give pool 5,
    // padded to 6, plus 12: 18.
    int pool = 0, reals = 0, odd = 0;
    for (const CEquation& line : compiled) {
        const int size = GetPoolSize(line);
        pool += size;
        if (size >= 4) reals = 1;
        if (size % 4 != 0) odd = 1;
    }
    // An odd pool gets one padding byte, appended to the byte block when it is written.
    const bool filler = pool % 2 != 0;
    if (filler) ++pool;
    const int constants = pool + 4 * (reals + odd + 1);
    // The extra record is the zero end record.
    const int size = static_cast<int>(kEquationHeaderSize + kEquationRecordSize * (n + 1)) + constants;
    char text[160];
    if (enforceLimits && constants > kMaxEquationConstantBytes) {
        std::snprintf(text, sizeof text,
                      "Too many constants exist - reduce size/simplify\nMax size: %d bytes\nCurrent size: %d bytes",
                      kMaxEquationConstantBytes, constants);
        result.message = text;
        return result;
    }
    if (enforceLimits && size > kMaxEquationFileSize) {
        std::snprintf(text, sizeof text,
                      "Too many equations exist - reduce size/simplify\nMax size: %d bytes\nCurrent size: %d bytes",
                      kMaxEquationFileSize, size);
        result.message = text;
        return result;
    }

    Pools pools;
    std::vector<EQUATION> records;
    records.reserve(compiled.size());
    // Each reference is split before this line adds to any pool, so a failure stops the compile
    // and reports the line's list row.
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        const CEquation& line = compiled[i];
        for (int p = 0; p < kEquationSlots; ++p) {
            if (line.kind[p] != kKindReference) continue;
            DbInfo info;
            if (!SplitReference(OperandToParamId(line.operand[p]), dictionary, info)) {
                result.message = LineError(listPosition[i], ParseErrorText(PARSE_INVALID_REGISTER));
                return result;
            }
        }
        const std::size_t firstReference = pools.references.size();
        EQUATION r = LineEncoder(line, set, pools).Encode();
        // The encoder numbered the references in slot order; fill them now.
        std::size_t k = firstReference;
        for (int p = 0; p < kEquationSlots; ++p)
            if (line.kind[p] == kKindReference) SplitReference(OperandToParamId(line.operand[p]), dictionary, pools.references[k++]);
        // Records are numbered from 1 in compiled order, twice over; the decoder treats a record
        // whose two numbers are both zero as empty.
        r.lineNumber = r.lineNumberAgain = static_cast<std::uint16_t>(i + 1);
        records.push_back(r);
    }

    // Header: the 20-byte magic, an enable byte that is 0 when the set starts disabled, a 5, the
    // size estimate and the line count as 16-bit values, then 0x01, 0xF4 and a 16-bit zero, which
    // the decoder reads as one 32-bit word and ignores.
    Archive ar = Archive::ForStoring();
    char magic[20] = {};
    std::memcpy(magic, kMagic, sizeof kMagic - 1);
    ar.WriteRaw(magic, sizeof magic);
    ar.WriteU8(set.DisableAllInitially() ? 0 : 1);
    ar.WriteU8(5);
    ar.WriteU16(static_cast<std::uint16_t>(size));
    ar.WriteU16(static_cast<std::uint16_t>(n));
    ar.WriteU8(0x01);
    ar.WriteU8(0xF4);
    ar.WriteU16(0);
    for (const EQUATION& r : records) WriteRecord(ar, r);
    WriteRecord(ar, EQUATION{});
    // Each block is tag, count, then entries, reals as singles and bytes with the padding byte;
    // the zero word that follows is the pair 0, 0 that ends the decoder's block loop.
    if (!pools.reals.empty()) {
        ar.WriteU16(kTagReal);
        ar.WriteU16(static_cast<std::uint16_t>(pools.reals.size()));
        for (double v : pools.reals) ar.WriteF32(ToSingle(v));
    }
    if (!pools.bytes.empty()) {
        if (filler) pools.bytes.push_back(0);
        ar.WriteU16(kTagByte);
        ar.WriteU16(static_cast<std::uint16_t>(pools.bytes.size()));
        for (double v : pools.bytes) ar.WriteU8(static_cast<std::uint8_t>(OperandToInt(v) & 0xFF));
    }
    ar.WriteU32(0);
    // Parameter records follow the blocks in pool order, each of fixed size, up to the end of the
    // file.
    for (const DbInfo& info : pools.references) {
        DbInfoBytes bytes{};
        PackDbInfo(info, bytes);
        ar.WriteRaw(bytes.data(), bytes.size());
    }
    result.bytes = ar.TakeBytes();
    result.sizeEstimate = size;
    result.ok = true;
    return result;
}

DecodeResult DecodeEquationFile(const std::vector<std::uint8_t>& bytes, const Dictionary& dictionary, EquationSet& set) {
    DecodeResult result;
    try {
        Archive ar = Archive::ForLoading(bytes);
        char magic[20];
        ar.ReadRaw(magic, sizeof magic);
        // The compare includes the zero after the letters, so a longer word in the field is
        // refused.
        if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
            ar.Fail(ArchiveCause::BadFormat, 0, "not a controller equation file");
        ar.ReadU8();  // enable flag: the set's option is not read back
        ar.ReadU8();
        ar.ReadU16();
        const std::size_t countAt = ar.Offset();
        const std::uint16_t n = ar.ReadU16();
        ar.ReadU32();
        // All n records and the end record must fit in what remains before any record is read.
        if (kEquationRecordSize * (n + 1u) > ar.Remaining())
            ar.Fail(ArchiveCause::BadIndex, countAt, "more equation records than the file holds");
        std::vector<EQUATION> records;
        std::vector<std::size_t> recordAt;
        for (int i = 0; i < n; ++i) {
            recordAt.push_back(ar.Offset());
            records.push_back(ReadRecord(ar));
        }
        const std::size_t zeroAt = ar.Offset();
        // The end record must be all zeros; a count that disagrees with the records in the file
        // shows up here.
        const EQUATION zero = ReadRecord(ar);
        if (zero.lineNumber || zero.lineNumberAgain || zero.enabled || zero.tags != decltype(zero.tags){} ||
            zero.values != decltype(zero.values){} || zero.codes != decltype(zero.codes){} || zero.reserved)
            ar.Fail(ArchiveCause::BadFormat, zeroAt, "missing end record");

        std::vector<double> reals, smalls;
        for (;;) {
            const std::size_t blockAt = ar.Offset();
            const std::uint16_t tag = ar.ReadU16();
            const std::uint16_t count = ar.ReadU16();
            if (tag == 0 && count == 0) break;
            if (tag == kTagByte) {
                // A later block of the same kind replaces the earlier one.
                smalls.clear();
                for (int i = 0; i < count; ++i) smalls.push_back(ar.ReadU8());
            } else if (tag == kTagReal) {
                reals.clear();
                for (int i = 0; i < count; ++i) {
                    const std::size_t realAt = ar.Offset();
                    const float real = ar.ReadF32();
                    // No line could be typed with it, nor compiled again.
                    if (!std::isfinite(real)) ar.Fail(ArchiveCause::BadIndex, realAt, "real constant is not a number");
                    reals.push_back(SingleAsDecimal(real));
                }
            } else {
                // The size of its entries is unknown, so nothing after it could be read with any trust.
                ar.Fail(ArchiveCause::BadFormat, blockAt, "unknown constant block");
            }
        }
        // Whatever follows the blocks must be whole parameter records, checked first so the loop
        // only reads complete ones.
        if (ar.Remaining() % kDbInfoSize != 0)
            ar.Fail(ArchiveCause::EndOfFile, ar.Offset(), "incomplete parameter record");
        std::vector<std::uint32_t> references;
        while (!ar.AtEnd()) {
            const std::size_t at = ar.Offset();
            const std::vector<std::uint8_t> raw = ar.ReadRaw(kDbInfoSize);
            DbInfo info;
            std::string reason;
            if (!UnpackDbInfo(raw.data(), info, &reason)) ar.Fail(ArchiveCause::BadFormat, at, reason);
            // MergeDbInfo yields the id the reference maps to; an id of 0 is kept, and a warning
            // is added wherever an operand uses it.
            references.push_back(MergeDbInfo(info, dictionary));
        }

        std::vector<CEquation> lines;
        std::vector<std::size_t> lineAt;  // offset of each line's record
        // Maps record number to line number, -1 for empty records; temporaries are stored by
        // record number and translated through this map.
        std::vector<int> lineOfRecord(n, -1);
        // Lines of one operand whose first code was IF: what only a TEMPBOOL line compiles to.
        std::vector<bool> boolMarked;
        for (int i = 0; i < n; ++i) {
            const EQUATION& r = records[i];
            const std::size_t at = recordAt[i];
            auto fail = [&](std::size_t offset, const std::string& why) {
                ar.Fail(ArchiveCause::BadIndex, at + offset, "record " + std::to_string(i + 1) + ": " + why);
            };
            // Both line numbers zero marks an empty record, which gives no line.
            if (r.lineNumber == 0 && r.lineNumberAgain == 0) continue;
            if (r.enabled > 1) fail(4, "enabled flag out of range");
            CEquation line;
            // enabled 1 gives disabled 0 and enabled 0 gives disabled 1; larger values were
            // refused above.
            line.disabled = 1 - r.enabled;
            for (int p = 0; p < kEquationSlots; ++p) {
                const std::uint32_t v = r.values[p];
                // The value's offset in the record for error reports: values start at byte 10,
                // four bytes each.
                const std::size_t valueAt = 10 + 4 * p;
                switch (r.tags[p]) {
                case kTagEmpty: break;
                case kTagTempBool:
                case kTagTempFloat:
                    if (v >= n) fail(valueAt, "temporary names no line");
                    line.kind[p] = r.tags[p] == kTagTempBool ? kKindTempBool : kKindTempFloat;
                    // For now this holds the number of the record that computes the temporary; it
                    // is renumbered once temporaries are assigned.
                    line.operand[p] = v;
                    break;
                case kTagReal:
                    if (v >= reals.size()) fail(valueAt, "real constant outside its pool");
                    line.kind[p] = kKindReal;
                    line.operand[p] = reals[v];
                    break;
                case kTagByte:
                    if (v >= smalls.size()) fail(valueAt, "byte constant outside its pool");
                    line.kind[p] = kKindInteger;
                    line.operand[p] = smalls[v];
                    break;
                case kTagReference:
                    if (v >= references.size()) fail(valueAt, "parameter reference outside its records");
                    line.kind[p] = kKindReference;
                    line.operand[p] = references[v];
                    if (references[v] == 0)
                        result.warnings.push_back("Register referenced by equation line not found");
                    break;
                default: {
                    int target = 0, index = 0;
                    if (!DecodeTargetTag(r.tags[p], v, target, index)) fail(5 + p, "operand tag out of range");
                    // An operand names the register group's first target, as
                    // the parser does; a target slot keeps its own target.
                    int group = target;
                    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) group = kTargetDigOutFirst;
                    if (target >= kTargetTimerFirst && target <= kTargetTimerLast) group = kTargetTimerFirst;
                    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast) group = kTargetAnaOutFirst;
                    line.kind[p] = kKindRegister;
                    // Packed as group * 256 + index, the form LineEncoder splits again: digital
                    // output value 4 becomes kTargetDigOutFirst * 256 + 5.
                    line.operand[p] = group * 256.0 + index;
                    break;
                }
                }
            }
            std::array<int, kEquationSlots> tags{};
            for (int p = 0; p < kEquationSlots; ++p) tags[p] = r.tags[p];
            for (int p = 0; p < 4; ++p) {
                const int slot = SlotOfCode(r.codes[p]);
                if (slot < 0)
                    fail(30 + 4 * p, "operator code " + std::to_string(r.codes[p]) + " names no operator");
                line.op[p] = slot;
            }
            // Noted before the leading IF or ANOP, which only fills a single-operand line's first
            // code, is dropped.
            const bool markedIf = line.op[0] == kTokIf;
            if (line.op[0] == kTokIf || line.op[0] == kTokAnop) line.op[0] = 0;
            line.target = kTargetNotUsed;
            // The first ":=" holds the assignment: its register sits in the last used operand
            // slot, which becomes the line's target and index and is then emptied.
            for (int p = 0; p < 4; ++p) {
                if (line.op[p] != kTokAssign) continue;
                line.op[p] = 0;
                int last = -1;
                for (int q = 0; q < kEquationSlots; ++q)
                    if (line.kind[q] != kKindNone) last = q;
                int target = 0, index = 0;
                if (last < 0 || !DecodeTargetTag(tags[last], r.values[last], target, index))
                    fail(5, "assignment without a register target");
                line.target = target;
                line.index = static_cast<std::int16_t>(index);
                line.operand[last] = 0;
                line.kind[last] = kKindNone;
                break;
            }
            // An IF after the first code means the condition was encoded first; the operand placed
            // after the condition goes back to slot 0 and the rest shift up one slot, reversing
            // HandleEnd's reordering.
            for (int j = 1; j < 4; ++j) {
                if (line.op[j] != kTokIf) continue;
                int last = 0;
                for (int q = 0; q < kEquationSlots; ++q)
                    if (line.kind[q] != kKindNone) last = q;
                const double keptOperand = line.operand[last];
                const int keptKind = line.kind[last];
                // The compiler leaves IF in the code slots after the line's
                // own; with a unary operator in the condition one of them
                // lies within the operands' reach.
                for (int q = j; q < 4; ++q)
                    if (line.op[q] == kTokIf) line.op[q] = 0;
                for (int q = last; q >= 1; --q) {
                    line.operand[q] = line.operand[q - 1];
                    line.kind[q] = line.kind[q - 1];
                    line.op[q] = line.op[q - 1];
                }
                line.op[0] = kTokIf;
                line.operand[0] = keptOperand;
                line.kind[0] = keptKind;
                break;
            }
            lineOfRecord[i] = static_cast<int>(lines.size());
            lineAt.push_back(at);
            boolMarked.push_back(markedIf && line.target == kTargetNotUsed && line.kind[1] == kKindNone &&
                                 line.op == decltype(line.op){});
            lines.push_back(std::move(line));
        }

        // Temporaries are numbered by first use; a line that no operand
        // names stays unused.
        int nextBool = 0, nextFloat = 0;
        for (std::size_t li = 0; li < lines.size(); ++li) {
            for (int p = 0; p < kEquationSlots; ++p) {
                const int k = lines[li].kind[p];
                if (k != kKindTempBool && k != kKindTempFloat) continue;
                // lineOfRecord turns the stored record number into a line number, -1 when that
                // record was empty.
                const int named = lineOfRecord[static_cast<std::size_t>(lines[li].operand[p])];
                const int target = k == kKindTempBool ? kTargetTempBool : kTargetTempFloat;
                if (named < 0)
                    ar.Fail(ArchiveCause::BadIndex, zeroAt, "line " + std::to_string(li + 1) + " names a missing temporary");
                CEquation& temp = lines[static_cast<std::size_t>(named)];
                // The first operand to name a still-unused line makes it the next TEMPBOOL or
                // TEMPFLOAT, numbered from 1 in order of first use; a line named as the other kind
                // is refused.
                if (temp.target == kTargetNotUsed) {
                    temp.target = target;
                    temp.index = static_cast<std::int16_t>(k == kKindTempBool ? ++nextBool : ++nextFloat);
                    temp.RebuildText(dictionary);
                } else if (temp.target != target) {
                    ar.Fail(ArchiveCause::BadIndex, zeroAt,
                            "line " + std::to_string(li + 1) + " names line " + std::to_string(named + 1) +
                                " as a temporary it does not compute");
                }
                // From here on the operand names the temporary's index, not a record.
                lines[li].operand[p] = temp.index;
            }
            // Rebuilt after the operands are renamed, so the text shows temporary numbers.
            lines[li].RebuildText(dictionary);
        }
        // A TEMPBOOL line that no line names still says what it was: read
        // as unused it would compile again with ANOP in place of its IF.
        for (std::size_t li = 0; li < lines.size(); ++li) {
            // Numbering stops at 100, the highest index a temporary takes.
            if (!boolMarked[li] || lines[li].target != kTargetNotUsed || nextBool >= 100) continue;
            lines[li].target = kTargetTempBool;
            lines[li].index = static_cast<std::int16_t>(++nextBool);
            lines[li].RebuildText(dictionary);
        }
        // Runs last, once targets, temporaries and texts are final, since validation works from
        // each line's shown text.
        RefuseUntypedLines(lines, lineAt, dictionary, ar);
        // The decoded lines are appended after any lines the set already holds.
        for (CEquation& line : lines) set.Append(std::move(line));
        result.ok = true;
    } catch (const ArchiveError& e) {
        // Warnings are cleared with the error, so a failed decode reports only the error.
        result.error = e.what();
        result.warnings.clear();
    }
    return result;
}

std::string WriteControllerFile(const EquationSet& set, const Dictionary& dictionary, const std::string& folder,
                                const ProgressFactory& progressWindows) {
    // Returns empty while busy or on any failure, otherwise the name of the file written.
    if (BusyFlag()) return "";
    const CompileResult compiled = CompileEquationSet(set, dictionary);
    if (!compiled.ok) {
        ShowMessage(compiled.message);
        return "";
    }
    // The progress range follows the compiled size estimate.
    std::unique_ptr<IProgress> progress = MakeProgress(progressWindows, "Uploading Equation...");
    progress->SetText("Sending...");
    progress->SetRange(0, compiled.sizeEstimate);
    progress->SetStep(1);
    const std::string path = (std::filesystem::path(folder) / kControllerEquationFile).string();
    if (!WriteEquationFileBytes(path, compiled.bytes, nullptr)) {
        ShowMessage("Unable to create output file.");
        return "";
    }
    return kControllerEquationFile;
}

bool ReadControllerFile(const std::string& folder, const Dictionary& dictionary, EquationSet& set,
                        const ProgressFactory& progressWindows, std::string* reason) {
    if (BusyFlag()) return false;
    const std::string path = (std::filesystem::path(folder) / kControllerEquationFile).string();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadEquationFileBytes(path, bytes, &error)) {
        // With no reason pointer the error is shown; otherwise it is stored, with a leading "path:
        // " stripped so the caller gets the bare cause.
        if (!reason) ShowMessage(error);
        else *reason = error.rfind(path + ": ", 0) == 0 ? error.substr(path.size() + 2) : error;
        return false;
    }
    std::unique_ptr<IProgress> progress = MakeProgress(progressWindows, "Reading Report...");
    progress->SetPos(static_cast<int>(bytes.size()));
    progress->PumpMessages();
    // A cancel in the progress window stops the read before the set is touched.
    if (progress->IsCancelled()) return false;
    const DecodeResult decoded = DecodeEquationFile(bytes, dictionary, set);
    if (!decoded.ok) {
        // Decode errors carry no path; it is added only when the message is shown.
        if (!reason) ShowMessage(path + ": " + decoded.error);
        else *reason = decoded.error;
        return false;
    }
    // Warnings are shown only after a successful decode.
    for (const std::string& warning : decoded.warnings) ShowMessage(warning);
    return true;
}

}  // namespace ferrolyn
