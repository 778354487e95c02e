/*
 * These tests check where directory printing places its text: the code, name, value and level
 * columns, headings printed only when they change, page breaks, leaving out unused recipes, and
 * the page header. RecordingSink stands in for the printer with fixed metrics, a line height of 10
 * and a character width of 2, so every position can be compared exactly. It records each text call
 * and marks each new page as "<page>". Each test builds a job from an in-memory database holding
 * one parameter code row, its cache and the synthetic configuration's recipe directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SyntheticConfig.h"
#include "model/CDbSQLite.h"
#include "model/ParamCodeCache.h"
#include "views/DirectoryPrint.h"

namespace ferrolyn {
namespace {

struct Line {
    int x;
    int y;
    std::string text;
    bool operator==(const Line&) const = default;
};

class RecordingSink : public IPrintSink {
public:
    int LineHeight() override { return 10; }
    int CharWidth() override { return 2; }
    // Each call is kept with its position, so tests can index lines in the order they were
    // printed.
    void Text(int x, int y, const std::string& text) override { lines.push_back({x, y, text}); }
    void NewPage() override { lines.push_back({-1, -1, "<page>"}); }
    std::vector<Line> lines;
};

// Fitted column text is padded with spaces, so trailing spaces are stripped before comparing.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class DirectoryPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(":memory:"));
        ASSERT_TRUE(db.Execute(
            "CREATE TABLE var_param_codes (table_name TEXT, column_name TEXT, category INTEGER, code INTEGER, "
            "index_value INTEGER)"));
        // This is the only code row. It gives overrun_alarm in alarm_config the printed code 61.
        ASSERT_TRUE(db.Execute("INSERT INTO var_param_codes VALUES ('alarm_config', 'overrun_alarm', 0, 61, 1)"));
    }
    // The job shares the fixture's sink, parameter-code lookup and database, and is given the
    // recipe directory.
    PrintJob Job() { return PrintJob{sink, {}, {&cache, &db}, config.WellKnown()[kSlotRecipe], {}}; }

    test::SyntheticConfig config;
    RecordingSink sink;
    CDbSQLite db;
    ParamCodeCache cache;
};

TEST_F(DirectoryPrintTest, DirectoryInColumns) {
    PrintJob job = Job();
    job.options.printSecLvl = true;
    CParam* alarm = config.WellKnown()[kSlotAlarm]->GetFirstSubdirectory()->GetFirstParam();
    alarm->SetSecurityLevel(2);
    ASSERT_TRUE(PrintDirectory(job, *config.WellKnown()[kSlotAlarm]));
    // Heading at 2 lines, the "Unused Sub" heading is the title, then one
    // parameter line with code, name, value and level in their columns.
    ASSERT_EQ(sink.lines.size(), 6u);
    EXPECT_EQ(sink.lines[0], (Line{0, 20, "***** 600 - Alarms Directory *****"}));
    EXPECT_EQ(sink.lines[1], (Line{0, 40, "600 - Alarms"}));
    // Columns are 2 units per character plus a left offset of 3. The code is at x=3, the name at
    // column 5 (x=13) in a 40-wide field, the value at column 45 (x=93) and the level at column 77
    // (x=157), right-aligned in five places.
    EXPECT_EQ(sink.lines[2], (Line{3, 60, " 061"}));
    EXPECT_EQ(sink.lines[3].x, 5 * 2 + 3);
    EXPECT_EQ(sink.lines[3].text.size(), 40u);
    EXPECT_EQ(Trimmed(sink.lines[3].text), "Overrun Alarm");
    EXPECT_EQ(sink.lines[4].x, 45 * 2 + 3);
    EXPECT_EQ(Trimmed(sink.lines[4].text), "0");
    EXPECT_EQ(sink.lines[5], (Line{77 * 2 + 3, 60, "    3"}));

    // A level of -1 prints as N/A.
    alarm->SetSecurityLevel(-1);
    sink.lines.clear();
    // lastHeading is cleared so that the reprint starts with its heading again.
    job.lastHeading.clear();
    PrintDirectory(job, *config.WellKnown()[kSlotAlarm]);
    EXPECT_EQ(sink.lines.back().text, "    N/A");
}

TEST_F(DirectoryPrintTest, HeadingsRepeatOnlyWhenTheyChangeAndPagesBreak) {
    PrintJob job = Job();
    // Bay A prints only its own row, once.
    ASSERT_TRUE(PrintDirectory(job, *config.WellKnown()[kSlotBayA]));
    int headings = 0;
    for (const Line& l : sink.lines) headings += l.text == "Bay 01";
    EXPECT_EQ(headings, 1);
    sink.lines.clear();

    // Two user alarms share no heading; printing the same one twice prints
    // its heading once.
    CSubdirectory* alarm = config.WellKnown()[kSlotUserAlarm]->GetSubdirectory(3);
    int y = 20;
    int x = 0;
    PrintSubdirectory(job, *alarm, &y, &x);
    // The second call finds its heading already in lastHeading and prints only the parameter
    // lines.
    PrintSubdirectory(job, *alarm, &y, &x);
    headings = 0;
    for (const Line& l : sink.lines) headings += l.text == "User Alarm 04";
    EXPECT_EQ(headings, 1);
    // Values come from the subdirectory's own row.
    EXPECT_EQ(Trimmed(sink.lines[3].text), "3");

    // Near the end of the page the next line goes to a new page at line 3.
    sink.lines.clear();
    y = 84 * 10 - 5;
    job.lastHeading.clear();
    PrintSubdirectory(job, *config.WellKnown()[kSlotUserAlarm]->GetSubdirectory(4), &y, &x);
    auto page = std::find_if(sink.lines.begin(), sink.lines.end(), [](const Line& l) { return l.text == "<page>"; });
    ASSERT_NE(page, sink.lines.end());
    ASSERT_NE(page + 1, sink.lines.end());
    EXPECT_EQ((page + 1)->y, 30);
}

TEST_F(DirectoryPrintTest, SuppressUnusedLeavesOutUnusedRecipesAndTheirInjectors) {
    CDirectory* recipes = config.WellKnown()[kSlotRecipe];
    CParam* used = recipes->GetFirstSubdirectory()->GetFirstParam();  // recipe_used
    used->SetValue("0", 2);
    used->SetValue("1", 3);
    PrintJob job = Job();
    job.options.suppressUnused = true;
    PrintSubdirectory(job, *recipes->GetSubdirectory(2));
    EXPECT_TRUE(sink.lines.empty());
    // Injector row 2*44+5 = 93 belongs to recipe 2, which is unused, and row 132 belongs to recipe
    // 3, which is used.
    PrintSubdirectory(job, *config.WellKnown()[kSlotRecipeInj]->GetSubdirectory(2 * 44 + 5));
    EXPECT_TRUE(sink.lines.empty());
    PrintSubdirectory(job, *config.WellKnown()[kSlotRecipeInj]->GetSubdirectory(3 * 44));
    EXPECT_FALSE(sink.lines.empty());
    job.options.suppressUnused = false;
    sink.lines.clear();
    PrintSubdirectory(job, *recipes->GetSubdirectory(2));
    EXPECT_FALSE(sink.lines.empty());
}

TEST_F(DirectoryPrintTest, WholeDocumentAndHeader) {
    PrintJob job = Job();
    ASSERT_TRUE(PrintAllDirectories(job, config.Head()));
    EXPECT_EQ(sink.lines.front().y, 30);
    int arms = 0;
    for (const Line& l : sink.lines) arms += l.text == "***** Arm 6 Directory *****";
    EXPECT_EQ(arms, 1);

    // Setting TZ to UTC makes the header's date and time independent of the machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(PrintHeaderText("/tmp/site.TW4", 1797082200), "/tmp/site.TW4 - December 12, 2026 13:30 ");
    // FitText counts a multi-byte UTF-8 character as one and cuts to the width. Short text is
    // padded with spaces.
    EXPECT_EQ(FitText("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(FitText("ab", 4), "ab  ");
}

}  // namespace
}  // namespace ferrolyn
