/*
 * Tests the equation editing helpers: inserting, moving and removing lines in an EquationSet, and
 * RefreshLineText rebuilding display text from the stored operands. It also covers the target name
 * and index rule tables, register reference text, typed index parsing, and PrintEquationLines
 * paging onto a recording print sink. Targets flattens a set to its target numbers so each change
 * in order is checked as one vector.
 */
#include "equations/EquationEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "EquationTestSupport.h"
#include "RecordingPrintSink.h"
#include "equations/EquationTargetText.h"
#include "resources/StringTable.h"
#include "base/PrintSink.h"

namespace ferrolyn::test {
namespace {

std::vector<int> Targets(const EquationSet& set) {
    std::vector<int> out;
    for (const CEquation& line : set.Lines()) out.push_back(line.target);
    return out;
}

TEST(EquationEdit, InsertRemoveAndMoveKeepTheOrder) {
    EquationSet set = PumpsSet();  // targets 99, 0, 3, 10
    CEquation line = MakeLine(1, 9, {{1, 2, 0}});
    // With no selection the line goes to the front and its new index, 0, is returned.
    EXPECT_EQ(InsertLine(set, std::nullopt, line), 0u);
    EXPECT_EQ(Targets(set), (std::vector<int>{1, 99, 0, 3, 10}));
    line.target = 2;
    // The new line goes after the selected line, so selecting index 2 returns 3.
    EXPECT_EQ(InsertLine(set, 2, line), 3u);  // the third selected: the new one is fourth
    EXPECT_EQ(Targets(set), (std::vector<int>{1, 99, 0, 2, 3, 10}));
    // Selection 99 is past the end of the six lines, so the line goes to the front like no
    // selection; the set then holds 7 lines.
    EXPECT_EQ(InsertLine(set, 99, line), 0u);  // a selection past the end counts as none
    EXPECT_EQ(set.Lines().size(), 7u);

    // MoveLine(set, i, up) refuses moving the first line up, the last line down, or any index past
    // the end, and returns the line's new index otherwise.
    EXPECT_FALSE(MoveLine(set, 0, true).has_value());
    EXPECT_FALSE(MoveLine(set, 6, false).has_value());
    EXPECT_FALSE(MoveLine(set, 7, true).has_value());
    // Traced from {2, 1, 99, 0, 2, 3, 10}: moving index 6 up swaps 3 and 10, and moving index 1
    // down swaps 1 and 99. That gives {2, 99, 1, 0, 2, 10, 3}.
    EXPECT_EQ(MoveLine(set, 6, true), std::optional<std::size_t>(5));
    EXPECT_EQ(MoveLine(set, 1, false), std::optional<std::size_t>(2));
    EXPECT_EQ(Targets(set), (std::vector<int>{2, 99, 1, 0, 2, 10, 3}));
    // Removing index 7 of 7 lines fails and leaves the set as it was.
    EXPECT_FALSE(RemoveLine(set, 7));
    EXPECT_TRUE(RemoveLine(set, 0));
    EXPECT_EQ(Targets(set), (std::vector<int>{99, 1, 0, 2, 10, 3}));
}

TEST(EquationEdit, RefreshListsValidLinesAndLeavesOthersAlone) {
    EquationSet set = PumpsSet();
    // TEMPBOOL2 is assigned by no line.
    set.Append(MakeLine(1, 4, {{2.0, 6, 0}}));
    set.Append(Comment("no prefix here"));
    const std::vector<CEquation> before = set.Lines();
    std::vector<std::string> texts;
    // RefreshLineText returns each line's text and writes it into valid lines only. The line
    // naming the unassigned TEMPBOOL2 returns "?", and a comment without the ";" prefix returns
    // its own text; both stay unchanged.
    for (CEquation& line : set.MutableLines()) texts.push_back(RefreshLineText(line, set, BuiltTemplate::Dict()));
    EXPECT_EQ(texts[0], ";  check pumps");
    EXPECT_EQ(texts[1], "TEMPBOOL1 = USERBOOL5 AND NOT TRUE");
    EXPECT_EQ(texts[3], "DIGOUT7 = ON IF TEMPBOOL1");
    EXPECT_EQ(texts[4], "?");
    EXPECT_EQ(texts[5], "no prefix here");
    // Refreshing never touches operands, kinds or operators, only displayText.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(set.Lines()[i].operand, before[i].operand) << i;
        EXPECT_EQ(set.Lines()[i].kind, before[i].kind) << i;
        EXPECT_EQ(set.Lines()[i].op, before[i].op) << i;
    }
    EXPECT_EQ(set.Lines()[4], before[4]);
    EXPECT_EQ(set.Lines()[5], before[5]);
    EXPECT_EQ(set.Lines()[1].displayText, texts[1]);
}

TEST(EquationEdit, TargetTexts) {
    // Digital outputs are numbered target minus 3, and User Alarm is 82. Timers 83 to 98 are
    // numbered target minus 82, with the samples changing unit at 87, 91 and 95. Analog outputs
    // are target minus 99, and 106 is Not Used. Targets outside 0 to 106 give empty text.
    const std::pair<int, const char*> cases[] = {
        {0, "Temporary BOOLEAN storage (used in later line)"},
        {1, "User BOOLEAN register (accessible via comm, etc.)"},
        {2, "Temporary FLOAT storage (used in later line)"},
        {3, "User FLOAT register (accessible via comm, etc.)"},
        {4, "Digital Output #1 (DC)"},
        {6, "Digital Output #3 (DC)"},
        {7, "Digital Output #4 (AC)"},
        {10, "Digital Output #7 (AC)"},
        {34, "Digital Output #31 (BIOB)"},
        {42, "Digital Output #39 (AICB #1)"},
        {61, "Digital Output #58 (AICB #1)"},
        {62, "Digital Output #59 (AICB #2)"},
        {81, "Digital Output #78 (AICB #2)"},
        {82, "User Alarm"},
        {83, "Timer #1 (100ms)"},
        {87, "Timer #5 (1 sec)"},
        {91, "Timer #9 (1 min)"},
        {95, "Timer #13 (1 hr)"},
        {98, "Timer #16 (1 hr)"},
        {99, "Comment Only"},
        {100, "Analog I/O #1 Out"},
        {105, "Analog I/O #6 Out"},
        {106, "Not Used <invalid>"},
        {107, ""},
        {-1, ""},
    };
    for (const auto& [target, text] : cases) EXPECT_EQ(EquationTargetText(target), text) << target;
}

TEST(EquationEdit, IndexRules) {
    struct Case {
        int target, forTarget, limit;
        bool editable;
    };
    // In every case here a target is editable exactly when its limit is non-zero: 100 for
    // temporaries and user registers, 10 for the alarm, 0 for fixed targets.
    const Case cases[] = {
        {0, 1, 100, true},   {1, 1, 100, true},  {3, 1, 100, true},     {10, 7, 0, false}, {81, 78, 0, false},
        {82, 1, 10, true},   {85, 3, 0, false},  {98, 16, 0, false},   {99, 1, 0, false}, {101, 2, 0, false},
        {106, 24, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EquationIndexForTarget(c.target), c.forTarget) << c.target;
        EXPECT_EQ(EquationIndexLimit(c.target), c.limit) << c.target;
        EXPECT_EQ(EquationIndexEditable(c.target), c.editable) << c.target;
    }
    EXPECT_EQ(InvalidOffsetText(10), "Invalid assignment offset.\nPlease enter a valid offset: (1 - 10)");
    // Surrounding spaces and a sign are accepted. Empty text, letters, trailing junk and the
    // out-of-range 40000 all read as 0.
    const std::pair<const char*, int> typed[] = {{"7", 7},    {" 12 ", 12}, {"+3", 3}, {"-3", -3},
                                                 {"", 0},     {"abc", 0},   {"1x", 0}, {"40000", 0}};
    for (const auto& [text, value] : typed) EXPECT_EQ(ReadIndexText(text), value) << text;
}

TEST(EquationEdit, RegisterReferences) {
    // Register numbers are padded with zeros to seven digits and wrapped in spaces; longer numbers
    // are left unpadded.
    EXPECT_EQ(EquationRegisterText(35), " @0000035 ");
    EXPECT_EQ(EquationRegisterText(kRefTemperature), " @1344368641 ");
}

using RecordingSink = RecordingPrintSink;

TEST(EquationEdit, PrintoutPages) {
    // The header formats a time, so the test pins the time zone to get the same text on any
    // machine.
    setenv("TZ", "UTC", 1);
    std::vector<std::string> texts;
    for (int i = 0; i < 120; ++i) texts.push_back("line " + std::to_string(i));
    RecordingSink sink;
    PrintEquationLines(sink, "/tmp/pumps.tw4equ", texts, 1765555500);  // 2025-12-12 16:05 UTC
    // One header line plus the 120 text lines.
    ASSERT_EQ(sink.lines.size(), 121u);
    EXPECT_EQ(sink.lines[0].text, "/tmp/pumps.tw4equ - Printed December 12, 2025 16:05 ");
    EXPECT_EQ(sink.lines[0].y, 1);
    int perPage[4] = {};
    for (std::size_t i = 1; i < sink.lines.size(); ++i) ++perPage[sink.lines[i].page - 1];
    // Page 1 takes 52 lines, from y 40 in steps of 10 to 40 + 51 × 10 = 550. Later pages take 56
    // lines from y 0, so 52 + 56 + 12 = 120.
    EXPECT_EQ(perPage[0], 52);
    EXPECT_EQ(perPage[1], 56);
    EXPECT_EQ(perPage[2], 12);
    EXPECT_EQ(sink.lines[1].y, 40);
    EXPECT_EQ(sink.lines[52].y, 550);
    EXPECT_EQ(sink.lines[53].y, 0);
    EXPECT_EQ(sink.lines[53].text, "line 52");

    // A set that fills the first page exactly leaves no empty page behind.
    RecordingSink full;
    // Exactly 52 lines fill page 1, and no page 2 is started for nothing after them.
    PrintEquationLines(full, "p", std::vector<std::string>(52, "x"), 0);
    EXPECT_EQ(full.page, 1);
}

}  // namespace
}  // namespace ferrolyn::test
