/*
 * Tests the controller equation file. CompileEquationSet turns an EquationSet into a 30-byte
 * header, 50-byte records ended by an all-zero record, then constant pools. DecodeEquationFile
 * reads such bytes back into lines, and WriteControllerFile and ReadControllerFile wrap both for a
 * folder. U16, U32 and RecordAt read fields in place, and ControllerFileOf builds raw files record
 * by record so the decoder can be given records no typed line produces. The tests pin golden
 * bytes, refusal messages, IF reordering, temporary numbering, refusal of damaged files with
 * offsets, and round trips where compiling what was read gives the same bytes.
 */
#include "equations/EquationFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EquationTestSupport.h"
#include "equations/EquationEdit.h"
#include "model/ColumnInfo.h"
#include "model/Param.h"
#include "platform/Archive.h"
#include "reports/DataItemChoice.h"
#include "reports/DataItemOffsets.h"
#include "reports/ReportEditRules.h"
#include "Sha256.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Dictionary& Dict() { return BuiltTemplate::Dict(); }

// The top byte is widened to uint32 before shifting by 24, so a high bit never lands in a signed
// int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// Record layout as RecordAt reads it: a 16-bit number at 0 (repeated at 2), an enabled byte at 4,
// five tag bytes at 5, five 32-bit values at 10 and four 32-bit operator codes at 30.
struct Record {
    int number, enabled;
    std::vector<int> tags;
    std::vector<std::uint32_t> values, codes;
};

Record RecordAt(const Bytes& b, int i) {
    // Record i starts after the header; for example, record 1 starts at 30 + 50 = 80.
    const std::size_t at = kEquationHeaderSize + kEquationRecordSize * static_cast<std::size_t>(i);
    Record r{U16(b, at), b[at + 4], {}, {}, {}};
    EXPECT_EQ(U16(b, at), U16(b, at + 2));
    for (int p = 0; p < 5; ++p) r.tags.push_back(b[at + 5 + p]);
    for (int p = 0; p < 5; ++p) r.values.push_back(U32(b, at + 10 + 4 * p));
    for (int p = 0; p < 4; ++p) r.codes.push_back(U32(b, at + 30 + 4 * p));
    return r;
}

// Three records plus the end record end at 30 + 50 × 4 = 230, and the constant pools take the rest
// of the 351 bytes.
TEST(EquationFile, PumpsCompilesToTheGoldenFile) {
    const CompileResult c = CompileEquationSet(PumpsSet(), Dict());
    ASSERT_TRUE(c.ok) << c.message;
    const Bytes& b = c.bytes;
    ASSERT_EQ(b.size(), 351u);
    EXPECT_EQ(Sha256Hex(b), "4e5d4628bcf36c6f51303cb882c9b5b73366e7536107b47d52ac2dfafb87d80c");
    EXPECT_EQ(std::string(b.begin(), b.begin() + 9), "EQUATIONS");
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(b[21], 5);
    EXPECT_EQ(U16(b, 22), 248);
    EXPECT_EQ(U16(b, 24), 3);
    EXPECT_EQ(b[26], 0x01);
    EXPECT_EQ(b[27], 0xF4);
    const Record r1 = RecordAt(b, 0), r2 = RecordAt(b, 1), r3 = RecordAt(b, 2);
    EXPECT_EQ(r1.number, 1);
    EXPECT_EQ(r1.enabled, 1);
    EXPECT_EQ(r1.tags, (std::vector<int>{0xFC, 0x19, 0, 0, 0}));
    EXPECT_EQ(r1.values, (std::vector<std::uint32_t>{4, 0, 0, 0, 0}));
    EXPECT_EQ(r1.codes, (std::vector<std::uint32_t>{281, 256, 256, 256}));
    EXPECT_EQ(r2.number, 2);
    EXPECT_EQ(r2.enabled, 0);
    EXPECT_EQ(r2.tags, (std::vector<int>{0xFD, 0x14, 0xFB, 0, 0}));
    EXPECT_EQ(r2.values, (std::vector<std::uint32_t>{0, 0, 1, 0, 0}));
    EXPECT_EQ(r2.codes, (std::vector<std::uint32_t>{319, 258, 256, 256}));
    EXPECT_EQ(r3.tags, (std::vector<int>{0x0A, 0x19, 0xF9, 0, 0}));
    EXPECT_EQ(r3.values, (std::vector<std::uint32_t>{0, 1, 6, 0, 0}));
    EXPECT_EQ(r3.codes, (std::vector<std::uint32_t>{268, 268, 258, 256}));
    // The pools start at 230. The 50-byte name slots begin at pools + 18, which is 248, and pools
    // + 68, which is 298; later tests patch those offsets.
    const std::size_t pools = kEquationHeaderSize + kEquationRecordSize * 4;
    EXPECT_EQ(Bytes(b.begin() + pools, b.begin() + pools + 18),
              (Bytes{0x14, 0, 1, 0, 0, 0, 0x20, 0x40, 0x19, 0, 2, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[pools + 18])), "system_config");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[pools + 68])), "ref_temperature");
    EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{1, 0, 0}));
}

TEST(EquationFile, PumpsReadsBack) {
    const CompileResult c = CompileEquationSet(PumpsSet(), Dict());
    ASSERT_TRUE(c.ok);
    EquationSet read;
    const DecodeResult d = DecodeEquationFile(c.bytes, Dict(), read);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    ASSERT_EQ(read.Lines().size(), 3u);
    // Reading gives registers as @number and the constant TRUE as 1, each token followed by a
    // space.
    const std::vector<std::string> expected = {"USERBOOL5 AND NOT 1 ", "@1344368641 * 2.5 ", "1 IF TEMPBOOL1 "};
    const int targets[] = {0, 3, 10}, indexes[] = {1, 2, 7}, disabled[] = {0, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const CEquation& line = read.Lines()[i];
        EXPECT_EQ(line.target, targets[i]) << i;
        EXPECT_EQ(line.index, indexes[i]) << i;
        EXPECT_EQ(line.disabled, disabled[i]) << i;
        EXPECT_EQ(line.GetExpressionText(), expected[i]) << i;
        EXPECT_TRUE(line.displayText.starts_with(EquationTargetKeyword(targets[i]))) << line.displayText;
    }
    // Compiling what was read gives the same file.
    const CompileResult again = CompileEquationSet(read, Dict());
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.bytes, c.bytes);
}

TEST(EquationFile, SingleTempLine) {
    EquationSet set;
    set.Append(MakeLine(0, 1, {{0.0, 1, 0}}));
    const CompileResult c = CompileEquationSet(set, Dict());
    ASSERT_TRUE(c.ok) << c.message;
    // One record plus the end record gives 30 + 50 × 2 = 130 bytes, and a 10-byte pool brings the
    // file to 140.
    ASSERT_EQ(c.bytes.size(), 140u);
    EXPECT_EQ(U16(c.bytes, 22), 140);
    const Record r = RecordAt(c.bytes, 0);
    EXPECT_EQ(r.tags, (std::vector<int>{25, 0, 0, 0, 0}));
    EXPECT_EQ(r.codes, (std::vector<std::uint32_t>{268, 256, 256, 256}));
    EXPECT_EQ(Bytes(c.bytes.begin() + 130, c.bytes.end()), (Bytes{25, 0, 2, 0, 1, 0, 0, 0, 0, 0}));
    // Read back: the leading IF is dropped; it still says the line was a
    // TEMPBOOL, which compiles to the same bytes again (an unused line would
    // take ANOP).
    EquationSet read;
    ASSERT_TRUE(DecodeEquationFile(c.bytes, Dict(), read).ok);
    ASSERT_EQ(read.Lines().size(), 1u);
    EXPECT_EQ(read.Lines()[0].target, kTargetTempBool);
    EXPECT_EQ(read.Lines()[0].index, 1);
    EXPECT_EQ(read.Lines()[0].GetExpressionText(), "1");
    EXPECT_EQ(CompileEquationSet(read, Dict()).bytes, c.bytes);
}

TEST(EquationFile, RefusalsNameTheirReason) {
    struct Case {
        const char* name;
        EquationSet set;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", EquationSet{}, "No Entries Defined. Nothing to upload."});
    {
        EquationSet s;
        for (int i = 0; i < 3; ++i) s.Append(Comment(";  c"));
        cases.push_back({"comments", std::move(s), "All lines contain comments. Nothing to upload."});
    }
    {
        EquationSet s;
        for (int i = 1; i <= 50; ++i)
            s.Append(MakeLine(2, i, {{1.5, 3, 15}, {2.5, 3, 15}, {3.5, 3, 15}, {4.5, 3, 15}, {5.5, 3, 0}}));
        cases.push_back({"constants", std::move(s),
                         "Too many constants exist - reduce size/simplify\nMax size: 1000 bytes\nCurrent size: 1008 bytes"});
    }
    {
        // 240 lines of one operand each: 30 + 50 * 241 + 240 + 8 = 12328.
        EquationSet s;
        for (int i = 0; i < 240; ++i) s.Append(MakeLine(106, 0, {{1.0, 2, 0}}));
        cases.push_back({"size", std::move(s),
                         "Too many equations exist - reduce size/simplify\nMax size: 12000 bytes\nCurrent size: 12328 bytes"});
    }
    {
        // 1310 one-operand lines wrapped the 16-bit size check round to a pass.
        EquationSet s;
        // The size is 30 + 50 × 1311 + 4 = 65584, above 65535. The message must report that full
        // figure.
        for (int i = 0; i < 1310; ++i) s.Append(MakeLine(1, 1, {{256.0 + 5, 5, 0}}));
        cases.push_back({"wrap", std::move(s), "Too many equations exist - reduce size/simplify\nMax size: 12000 bytes\nCurrent size: 65584 bytes"});
    }
    {
        // A temporary that no line defines went out as line 0xFFFFFFFF.
        EquationSet s;
        // Kind 6 with value 2 names TEMPBOOL2, which no line assigns.
        s.Append(MakeLine(1, 1, {{2.0, 6, 0}}));
        cases.push_back({"undefined temporary", std::move(s), "Equation line 1: Error 9 - TEMP USED BEFORE DEFINITION"});
    }
    {
        EquationSet s;
        s.Append(Comment(";  x"));
        s.Append(MakeLine(1, 0, {{1.0, 2, 0}}));
        cases.push_back({"index", std::move(s), "Equation line 2: Error 4 - INDEX OUT OF RANGE"});
    }
    {
        EquationSet s;
        // Five operands need four operators, which exceeds the limit stated in the message.
        s.Append(MakeLine(3, 1, {{1.0, 2, 15}, {2.0, 2, 15}, {3.0, 2, 15}, {4.0, 2, 15}, {5.0, 2, 0}}));
        cases.push_back({"four operators", std::move(s), "Equation line 1: Error 8 - MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED"});
    }
    {
        // A stored set may hold what the dialog now refuses: it is not pushed.
        EquationSet s;
        s.Append(MakeLine(3, 1, {{3.0 * 256 + 2, 5, kTokAnop}, {2.5, 3, 0}}));
        cases.push_back({"first ANOP", std::move(s),
                         "Equation line 1: Error 5 - SYNTAX ERROR (ANOP cannot be the first operator; the controller "
                         "file reads it as none)"});
    }
    {
        EquationSet s;
        s.Append(MakeLine(1, 1, {{258.0, 5, kTokIff}, {259.0, 5, 0}}));
        cases.push_back({"IFF", std::move(s),
                         "Equation line 1: Error 2 - UNRECOGNIZED ENTRY (the controller file holds IFF as IF)"});
    }
    // Every refusal leaves bytes empty, so no partial file can be written.
    for (Case& c : cases) {
        const CompileResult r = CompileEquationSet(c.set, Dict());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.bytes.empty()) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(EquationFile, RegisterTags) {
    struct Case { int target, index, tag, value; };
    // Each target class has its own tag. The stored value is the index minus 1: USERBOOL5 stores
    // 4, timer 3 stores 2, DIGOUT7 stores 6 and USERFLOAT100 stores 99.
    const Case cases[] = {{1, 5, 252, 4}, {83 + 2, 3, 250, 2}, {10, 7, 249, 6}, {101, 2, 248, 1}, {82, 4, 247, 3},
                          {3, 100, 251, 99}};
    for (const Case& c : cases) {
        EquationSet set;
        set.Append(MakeLine(c.target, c.index, {{1.0, 2, 0}}));
        const CompileResult r = CompileEquationSet(set, Dict());
        ASSERT_TRUE(r.ok) << c.target << " " << r.message;
        const Record rec = RecordAt(r.bytes, 0);
        EXPECT_EQ(rec.tags[1], c.tag) << c.target;
        EXPECT_EQ(rec.values[1], std::uint32_t(c.value)) << c.target;
        // 258 is the := code from the IfOrders layout, here as the first and only operator.
        EXPECT_EQ(rec.codes[0], 258u) << c.target;
        // The target comes back from its slot: TIMER3 is timer 3, not timer 1.
        EquationSet read;
        ASSERT_TRUE(DecodeEquationFile(r.bytes, Dict(), read).ok);
        EXPECT_EQ(read.Lines()[0].target, c.target);
        EXPECT_EQ(read.Lines()[0].index, c.index);
    }
}

// The controller wants the condition before IF; reading turns it back.
TEST(EquationFile, IfOrders) {
    struct Case {
        int target;
        const char* text;
        std::vector<int> tags;
        std::vector<std::uint32_t> codes;
        const char* readBack;
    };
    // A null readBack means the case only pins the record bytes, not the text read back.
    const Case cases[] = {
        // A IF B > C: operands B, C, A, target; codes >, IF, :=, NULL.
        {1, "USERBOOL1 IF USERBOOL2 > USERBOOL3", {252, 252, 252, 252, 0}, {299, 268, 258, 256},
         "USERBOOL1 IF USERBOOL2 > USERBOOL3 "},
        {1, "USERBOOL1 IF USERBOOL2", {252, 252, 252, 0, 0}, {268, 268, 258, 256}, "USERBOOL1 IF USERBOOL2 "},
        {0, "USERBOOL1 IF USERBOOL2", {252, 252, 0, 0, 0}, {268, 268, 268, 256}, "USERBOOL1 IF USERBOOL2 "},
        {82, "IF USERBOOL2", {252, 25, 247, 0, 0}, {268, 268, 258, 256}, nullptr},
        // NOT with NOT is still the unary NOT: the alarm's value stays.
        {82, "IF NOT NOT USERBOOL2", {252, 25, 247, 0, 0}, {271, 268, 258, 256}, "IF NOT NOT USERBOOL2 "},
        // Four operators in a temporary: the condition still comes first.
        {0, "USERBOOL1 IF USERBOOL2 > 3 AND USERBOOL3 + 4", {252, 25, 252, 25, 252}, {299, 277, 317, 268}, nullptr},
    };
    for (const Case& c : cases) {
        EquationSet set;
        CEquation line;
        line.target = c.target;
        line.index = 1;
        // Type parses the text into the line against the set; a case whose text does not parse
        // stops at once.
        ASSERT_TRUE(Type(line, c.text, set).valid) << c.text;
        set.Append(line);
        const CompileResult r = CompileEquationSet(set, Dict());
        ASSERT_TRUE(r.ok) << c.text << ": " << r.message;
        const Record rec = RecordAt(r.bytes, 0);
        EXPECT_EQ(rec.tags, c.tags) << c.text;
        EXPECT_EQ(rec.codes, c.codes) << c.text;
        if (!c.readBack) continue;
        EquationSet read;
        ASSERT_TRUE(DecodeEquationFile(r.bytes, Dict(), read).ok) << c.text;
        EXPECT_EQ(read.Lines()[0].GetExpressionText(), c.readBack);
    }
}

// A unary operator after IF stands before an operand instead of taking one:
// the operand before IF still goes after the condition's operands, and the
// line reads back as typed (it went out with its operands shuffled, or was
// refused on reading).
TEST(EquationFile, IfWithAUnaryOperatorReadsBackAsTyped) {
    struct Case {
        int target;
        int index;
        const char* text;
        std::vector<int> tags;  // of the record; empty: not checked
    };
    const Case cases[] = {
        {kTargetNotUsed, 0, "USERFLOAT37 IF NOT TEMPFLOAT1 AND 3.1415927", {12, 20, 251, 0, 0}},
        {kTargetTempBool, 1, "USERFLOAT37 IF NOT TEMPFLOAT1 AND 3.1415927", {}},
        {kTargetNotUsed, 0, "USERFLOAT37 IF NOT TEMPFLOAT1", {12, 251, 0, 0, 0}},
        {kTargetTempBool, 1, "USERBOOL1 IF NOT USERBOOL2", {}},
        {kTargetUserBool, 1, "USERFLOAT4 IF NOT USERBOOL2 AND 3.5", {252, 20, 251, 252, 0}},
        {kTargetUserFloat, 2, "USERFLOAT4 IF USERBOOL2 AND NOT USERBOOL3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The first line defines TEMPFLOAT1.
        EquationSet set;
        CEquation first;
        first.target = kTargetTempFloat;
        first.index = 1;
        ASSERT_TRUE(Type(first, "1.5 * USERFLOAT3", set).valid);
        set.Append(first);
        CEquation line;
        line.target = c.target;
        line.index = static_cast<std::int16_t>(c.index);
        ASSERT_TRUE(Type(line, c.text, set).valid);
        set.Append(line);
        // The set's first line defines TEMPFLOAT1, so the second line's temporaries are defined
        // when it compiles.
        const CompileResult r = CompileEquationSet(set, Dict(), false);
        ASSERT_TRUE(r.ok) << r.message;
        if (!c.tags.empty()) {
            EXPECT_EQ(RecordAt(r.bytes, 1).tags, c.tags);
        }
        EquationSet read;
        const DecodeResult d = DecodeEquationFile(r.bytes, Dict(), read);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(read.Lines().size(), 2u);
        // The expression must read back exactly as typed, with the reader's trailing space.
        EXPECT_EQ(read.Lines()[1].GetExpressionText(), std::string(c.text) + " ");
        // A temporary no line names reads as "<NOT USED>".
        if (c.target != kTargetTempBool) {
            EXPECT_EQ(read.Lines()[1].target, c.target);
        }
        // Compiling what was read must give the same bytes again, so the shuffled operand order is
        // undone consistently.
        EXPECT_EQ(CompileEquationSet(read, Dict(), false).bytes, r.bytes);
    }
}

TEST(EquationFile, ReadingNumbersTemporariesByFirstUse) {
    EquationSet set;
    // Reading numbers temporaries by first use. TEMPFLOAT7 reads back as TEMPFLOAT1, and the
    // unnamed TEMPBOOL9 reads as TEMPBOOL1. PI reads back as its real value.
    set.Append(MakeLine(2, 7, {{1.5, 3, 0}}));          // TEMPFLOAT7 = 1.5
    set.Append(MakeLine(0, 9, {{0.0, 1, 0}}));          // TEMPBOOL9 = TRUE, named by nobody
    set.Append(MakeLine(3, 1, {{7.0, 7, 15}, {7.0, 7, 0}}));  // USERFLOAT1 = TEMPFLOAT7 + TEMPFLOAT7
    set.Append(MakeLine(3, 2, {{4.0, 1, 17}, {2.0, 2, 0}}));  // USERFLOAT2 = PI * 2
    const CompileResult r = CompileEquationSet(set, Dict());
    ASSERT_TRUE(r.ok) << r.message;
    EquationSet read;
    ASSERT_TRUE(DecodeEquationFile(r.bytes, Dict(), read).ok);
    ASSERT_EQ(read.Lines().size(), 4u);
    EXPECT_EQ(read.Lines()[0].target, kTargetTempFloat);
    EXPECT_EQ(read.Lines()[0].index, 1);
    // Named by nobody, a TEMPBOOL of one operand is numbered after the named ones.
    EXPECT_EQ(read.Lines()[1].target, kTargetTempBool);
    EXPECT_EQ(read.Lines()[1].index, 1);
    EXPECT_EQ(read.Lines()[2].GetExpressionText(), "TEMPFLOAT1 + TEMPFLOAT1 ");
    EXPECT_EQ(read.Lines()[3].GetExpressionText(), "3.1415927 * 2 ");
    EXPECT_EQ(read.Lines()[3].displayText, "USERFLOAT2 = 3.1415927 * 2");
}

// Every damaged structure is refused with a reason and offset, and nothing
// is appended.
TEST(EquationFile, DamagedFilesAreRefused) {
    // Record i starts at rec + 50 × i, so rec + 110 is the first value of record 3 and rec + 68
    // the third value of record 2. rec + 152 falls inside the end record, rec + 200 is the pools'
    // first tag, and rec + 204 is the real 2.5. The 50 'x' at size − 103, which is offset 248,
    // fill a name slot and leave no terminating zero.
    const Bytes good = CompileEquationSet(PumpsSet(), Dict()).bytes;
    struct Case { const char* name; std::size_t at; Bytes value; const char* reason; };
    const std::size_t rec = kEquationHeaderSize;
    const Case cases[] = {
        {"magic", 0, {'X'}, "not a controller equation file"},
        {"count", 24, {9}, "more equation records"},
        {"tag", rec + 5, {0x63}, "operand tag out of range"},
        {"operator code", rec + 30, {0x50}, "names no operator"},
        {"byte pool index", rec + 14, {9}, "outside its pool"},
        {"temporary", rec + 100 + 10, {7}, "temporary names no line"},
        {"register", rec + 10, {200}, "operand tag out of range"},
        // The largest 32-bit numbers in a register operand and in a target.
        {"register number", rec + 10, {0xFF, 0xFF, 0xFF, 0x7F}, "operand tag out of range"},
        {"target number", rec + 50 + 18, {0xFF, 0xFF, 0xFF, 0xFF}, "operand tag out of range"},
        {"end record", rec + 150 + 2, {1}, "missing end record"},
        {"pool tag", rec + 200, {0x33}, "unknown constant block"},
        // The real 2.5 made infinite, then not a number.
        {"infinite real", rec + 200 + 4, {0, 0, 0x80, 0x7F}, "real constant is not a number"},
        {"undefined real", rec + 200 + 4, {0, 0, 0xC0, 0x7F}, "real constant is not a number"},
        {"table name", good.size() - 103, Bytes(50, 'x'), "zero"},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        ASSERT_LE(c.at + c.value.size(), bad.size()) << c.name;
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<long>(c.at));
        EquationSet read;
        // The comment already in read proves a refused file appends nothing.
        read.Append(Comment(";  keep"));
        const DecodeResult d = DecodeEquationFile(bad, Dict(), read);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
        EXPECT_NE(d.error.find("at offset"), std::string::npos) << c.name;
        EXPECT_EQ(read.Lines().size(), 1u) << c.name;
    }
}

// A controller file made record by record: every record enabled, the byte
// pool after the end record.
struct RawRecord {
    std::vector<int> tags;
    std::vector<std::uint32_t> values, codes;
};

// Builds the header with a zero size word and the record count. Each record is numbered i + 1
// twice and enabled; missing tags and values are zero and missing codes are 256. Then come the
// all-zero end record, an optional byte pool under kTagByte with its length, and a closing zero
// word.
Bytes ControllerFileOf(const std::vector<RawRecord>& records, const Bytes& bytePool) {
    Archive ar = Archive::ForStoring();
    char magic[20] = "EQUATIONS";
    ar.WriteRaw(magic, sizeof magic);
    ar.WriteU8(1);
    ar.WriteU8(5);
    ar.WriteU16(0);
    ar.WriteU16(static_cast<std::uint16_t>(records.size()));
    ar.WriteU8(0x01);
    ar.WriteU8(0xF4);
    ar.WriteU16(0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ar.WriteU16(static_cast<std::uint16_t>(i + 1));
        ar.WriteU16(static_cast<std::uint16_t>(i + 1));
        ar.WriteU8(1);
        for (std::size_t p = 0; p < 5; ++p) ar.WriteU8(static_cast<std::uint8_t>(p < records[i].tags.size() ? records[i].tags[p] : 0));
        for (std::size_t p = 0; p < 5; ++p) ar.WriteU32(p < records[i].values.size() ? records[i].values[p] : 0);
        for (std::size_t p = 0; p < 4; ++p) ar.WriteU32(p < records[i].codes.size() ? records[i].codes[p] : 256);
        ar.WriteU32(0);
    }
    const Bytes zero(kEquationRecordSize, 0);
    ar.WriteRaw(zero.data(), zero.size());
    if (!bytePool.empty()) {
        ar.WriteU16(kTagByte);
        ar.WriteU16(static_cast<std::uint16_t>(bytePool.size()));
        ar.WriteRaw(bytePool.data(), bytePool.size());
    }
    ar.WriteU32(0);
    return ar.TakeBytes();
}

// Compiling works from a line's shown text, so a record that no typed line
// produces would go back to the controller as another line, or as one that
// does not compile at all: such a file is refused, naming the line.
TEST(EquationFile, RecordsNoTypedLineGivesAreRefused) {
    // Line 1 in every file: a temporary holding 1 (unused, it reads and
    // compiles as <NOT USED>, with ANOP).
    const RawRecord first{{kTagByte}, {0}, {343, 256, 256, 256}};
    struct Case {
        const char* name;
        RawRecord record;
        const char* reason;  // null: read, showing `text`
        const char* text;
    };
    const Case cases[] = {
        // TEMPBOOL n = TEMPBOOL n: computes nothing.
        {"temporary naming itself", {{kTagTempBool}, {1}, {268, 256, 256, 256}}, "a temporary that only names itself",
         nullptr},
        // The alarm's IF without the value it raises: shown as "IF".
        {"alarm without its value", {{kTagUserBool, kTagAlarm}, {1, 2}, {268, 268, 258, 256}},
         "Error 6 - MISSING OPERAND", nullptr},
        // The alarm raised by USERBOOL5 instead of 1: shown, and compiled
        // again, as IF USERBOOL2 alone.
        {"alarm value other than 1", {{kTagUserBool, kTagUserBool, kTagAlarm}, {1, 4, 2}, {268, 268, 258, 256}},
         "reads back as another line", nullptr},
        // What the compiler writes for Set User Alarm 3 IF USERBOOL2.
        {"alarm as typed", {{kTagUserBool, kTagByte, kTagAlarm}, {1, 1, 2}, {268, 268, 258, 256}}, nullptr,
         "IF USERBOOL2 "},
        {"temporary as typed", {{kTagTempBool, kTagUserBool}, {0, 1}, {258, 256, 256, 256}}, nullptr, "TEMPBOOL1"},
    };
    for (const Case& c : cases) {
        // Every file holds the first record and the case record, with a byte pool of two 1s.
        const Bytes file = ControllerFileOf({first, c.record}, {1, 1});
        EquationSet read;
        const DecodeResult d = DecodeEquationFile(file, Dict(), read);
        if (!c.reason) {
            ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
            ASSERT_EQ(read.Lines().size(), 2u) << c.name;
            EXPECT_EQ(read.Lines()[1].GetExpressionText(), c.text) << c.name;
            // What is read compiles to the same record again.
            const CompileResult again = CompileEquationSet(read, Dict());
            ASSERT_TRUE(again.ok) << c.name << ": " << again.message;
            // Bytes 80 to 130 are the case record, which must compile back unchanged.
            EXPECT_EQ(Bytes(again.bytes.begin() + 80, again.bytes.begin() + 130), Bytes(file.begin() + 80, file.begin() + 130))
                << c.name;
            continue;
        }
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_NE(d.error.find(std::string("line 2: ") + c.reason), std::string::npos) << c.name << ": " << d.error;
        EXPECT_TRUE(read.Lines().empty()) << c.name;
    }
}

// The old code 271 reads as NOT with the NOT flag: NOT NOT, which no line
// can be typed as (nor compiled), alone or in place of AND.
TEST(EquationFile, AnOldCodeWithNotFlagIsRefusedAsNotNot) {
    Bytes pumps = CompileEquationSet(PumpsSet(), Dict()).bytes;
    // Overwrites the first record's first operator code, low byte first.
    pumps[kEquationHeaderSize + 30] = 271 & 0xFF;
    pumps[kEquationHeaderSize + 31] = 271 >> 8;
    // The same refusal is expected from a one-record raw file and from the patched pumps file.
    for (const Bytes& b : {ControllerFileOf({{{kTagUserBool}, {4}, {271, 256, 256, 256}}}, {}), pumps}) {
        EquationSet read;
        const DecodeResult d = DecodeEquationFile(b, Dict(), read);
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.error.find("line 1: Error 6 - MISSING OPERAND"), std::string::npos) << d.error;
    }
}

// A reference the line dialog puts in, for every column it offers at the
// first and the last instance its data-item dialog takes, comes back from
// the controller file as the same number.
TEST(EquationFile, EveryOfferedReferenceKeepsItsNumberThroughTheControllerFile) {
    const DataItemChoice choice = DataItemChoice::Build(BuiltTemplate::Dict(true), kEditorMaskEquations);
    ASSERT_FALSE(choice.empty());
    EquationSet set;
    for (const auto& columns : choice.columns) {
        for (const ColumnInfo* column : columns) {
            // The line dialog's data-item dialog offers no arm offsets.
            DataItemOffsets offsets(Dict(), false);
            offsets.Select(column);
            for (bool last : {false, true}) {
                std::array<std::string, 3> texts;
                for (std::size_t k = 0; k < 3; ++k) {
                    const OffsetField& f = offsets.Fields()[k];
                    // Fields in use get instance 1 or their maximum, and fields not in use keep
                    // the text the dialog shows.
                    texts[k] = f.inUse ? std::to_string(last ? f.maximum : 1) : f.text;
                }
                const DataItemOffsets::Outcome chosen = offsets.Accept(texts);
                ASSERT_TRUE(chosen.message.empty()) << column->tableName << "." << column->columnName;
                const std::uint32_t id = ParameterReference(RegisterOf(*column, chosen.row, chosen.product), Dict());
                CEquation line = MakeLine(kTargetUserFloat, 1, {{double(id), kKindReference, 0}});
                // Text parameters without names for their values are no operands.
                // A column the parameter tree leaves out, or a text without
                // names for its values, is no operand (the dialog shows why).
                const CParam* param = Dict().FindParamById(id);
                // Such operands are skipped rather than failed, because the dialog does not offer
                // them as operands.
                if (!param || (param->GetDataType() == kTypeText && param->EnumTexts().empty())) continue;
                const LineValidation v = ValidateLine(line, line.GetExpressionText(), set, Dict());
                ASSERT_TRUE(v.valid) << column->tableName << "." << column->columnName << ": " << v.preview;
                set.Append(line);
            }
        }
    }
    // Guards against the choice list shrinking until the test checks almost nothing.
    ASSERT_GT(set.Lines().size(), 100u);
    const CompileResult c = CompileEquationSet(set, Dict(), false);
    ASSERT_TRUE(c.ok) << c.message;
    EquationSet read;
    const DecodeResult d = DecodeEquationFile(c.bytes, Dict(), read);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    ASSERT_EQ(read.Lines().size(), set.Lines().size());
    int changed = 0;
    for (std::size_t i = 0; i < set.Lines().size(); ++i) {
        const auto sent = OperandToParamId(set.Lines()[i].operand[0]);
        const auto back = OperandToParamId(read.Lines()[i].operand[0]);
        if (sent == back) continue;
        // Every mismatch is counted, but only the first ten are reported, to keep the output
        // readable.
        if (++changed <= 10) ADD_FAILURE() << std::hex << sent << " came back as " << back;
    }
    EXPECT_EQ(changed, 0);
}

TEST(EquationFile, UnknownParameterWarnsAndReadsZero) {
    Bytes b = CompileEquationSet(PumpsSet(), Dict()).bytes;
    // size − 53 is 298, the first character of the second name slot at pools + 68.
    const std::size_t column = b.size() - 53;
    b[column] = 'q';  // "qef_temperature"
    EquationSet read;
    const DecodeResult d = DecodeEquationFile(b, Dict(), read);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.warnings, std::vector<std::string>{"Register referenced by equation line not found"});
    // An unknown register still reads, with a warning, and its operand becomes 0.
    EXPECT_EQ(read.Lines()[1].operand[0], 0.0);
}

class ControllerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Folder names carry the process id and the test name, so concurrent runs do not share a
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("eqfile-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
    RecordingMessageBackend messages_;
    // scoped_ is declared after messages_, so it is built after the backend it points to and
    // destroyed before it.
    ScopedMessageBackend scoped_{&messages_};
};

TEST_F(ControllerFileTest, WriteThenReadThroughTheFolder) {
    // On success the written file's name is returned, and an empty string means refused.
    ASSERT_EQ(WriteControllerFile(PumpsSet(), Dict(), folder_.string(), {}), "equation.cfg");
    EXPECT_EQ(std::filesystem::file_size(folder_ / "equation.cfg"), 351u);
    EquationSet read;
    ASSERT_TRUE(ReadControllerFile(folder_.string(), Dict(), read, {}));
    EXPECT_EQ(read.Lines().size(), 3u);
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ControllerFileTest, RefusalsShowTheirMessageAndLeaveNoFile) {
    EXPECT_EQ(WriteControllerFile(EquationSet{}, Dict(), folder_.string(), {}), "");
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"No Entries Defined. Nothing to upload."});
    // A refused compile writes no file into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));

    messages_.Clear();
    EXPECT_EQ(WriteControllerFile(PumpsSet(), Dict(), (folder_ / "missing").string(), {}), "");
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Unable to create output file."});
}

TEST_F(ControllerFileTest, BusyAndCancelReadNothing) {
    ASSERT_EQ(WriteControllerFile(PumpsSet(), Dict(), folder_.string(), {}), "equation.cfg");
    std::vector<std::string> captions;
    bool cancel = false;
    const ProgressFactory windows = [&](const std::string& caption) -> std::unique_ptr<IProgress> {
        captions.push_back(caption);
        auto p = std::make_unique<RecordingProgress>();
        if (cancel) p->Cancel();
        return p;
    };
    {
        // While the busy guard is held, writing and reading both refuse, and the progress factory
        // is never called.
        BusyGuard busy;
        EXPECT_EQ(WriteControllerFile(PumpsSet(), Dict(), folder_.string(), windows), "");
        EquationSet read;
        EXPECT_FALSE(ReadControllerFile(folder_.string(), Dict(), read, windows));
    }
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(WriteControllerFile(PumpsSet(), Dict(), folder_.string(), windows), "equation.cfg");
    cancel = true;
    EquationSet read;
    // A cancelled read fails and leaves the set empty. Each operation that started asked for one
    // progress window, as the captions show.
    EXPECT_FALSE(ReadControllerFile(folder_.string(), Dict(), read, windows));
    EXPECT_TRUE(read.Lines().empty());
    EXPECT_EQ(captions, (std::vector<std::string>{"Uploading Equation...", "Reading Report..."}));
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ControllerFileTest, ReadRefusesABadFileAndChangesNothing) {
    { std::ofstream(folder_ / "equation.cfg") << "EQUATIONS"; }
    EquationSet read;
    // A file holding only the magic text is refused with one message naming the offset, and the
    // set is unchanged.
    EXPECT_FALSE(ReadControllerFile(folder_.string(), Dict(), read, {}));
    EXPECT_TRUE(read.Lines().empty());
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_NE(messages_.Texts()[0].find("at offset"), std::string::npos);
}

}  // namespace
}  // namespace ferrolyn::test
