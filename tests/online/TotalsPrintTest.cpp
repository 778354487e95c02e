// The totals printout as the lines it writes: headers, column titles and
// rules, cells cut and aligned, long lists over more pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "online/TotalsPrint.h"

using namespace ferrolyn;

namespace {

// One recorded Text call, with the page it fell on and its line number, which is y divided by the
// 10-unit line height.
struct PrintedLine {
    int page;
    int line;
    std::string text;
};

// Lines are 10 units high and characters 1 wide, so y/10 gives a line number and text lengths are
// column counts. Every call must start at x 0 on a whole line.
class RecordingSink : public IPrintSink {
public:
    int LineHeight() override { return 10; }
    int CharWidth() override { return 1; }
    void Text(int x, int y, const std::string& text) override {
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y % 10, 0);
        lines.push_back({page, y / 10, text});
    }
    // Pages count from 1. A new page only raises the counter that later Text calls are stamped
    // with.
    void NewPage() override { ++page; }

    std::vector<PrintedLine> OnPage(int p) const {
        std::vector<PrintedLine> out;
        for (const auto& l : lines)
            if (l.page == p) out.push_back(l);
        return out;
    }

    int page = 1;
    std::vector<PrintedLine> lines;
};

// Each of the `rows` products is named " P" plus its 1-based number and holds the cells 1 to 5.
// The long-list test spots product rows by that final "5".
TotalsTable Products(size_t rows) {
    TotalsTable t{{"Product", "IV", "GV", "GST", "GSV", "Mass"}, {}};
    for (size_t r = 0; r < rows; ++r) t.rows.push_back({" P" + std::to_string(r + 1), "1", "2", "3", "4", "5"});
    return t;
}

// 2026-01-01 14:35 UTC.
constexpr std::time_t kNow = 1767278100;

// Sets TZ to UTC for each test so kNow prints as 14:35 in any zone, then puts back the earlier
// value, or its absence. tzset makes the C library read TZ again.
class TotalsPrint : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

}  // namespace

// Products go on page 1, additives on page 2 and recipes on page 3. Each page opens with the file
// name and the print time, and only pages after the first carry a page number.
TEST_F(TotalsPrint, ThreePagesWithTheirHeadersAndColumns) {
    RecordingSink sink;
    TotalsTable products = Products(2);
    products.rows[1][0] = " Premium Plus";  // 13 characters
    const TotalsTable additives{{"Additive", "Volume"}, {{"Additive 1", "25.5"}}};
    const TotalsTable recipes{{"Recipe", "IV", "GV", "GST", "GSV", "Mass"}, {}};
    PrintTotals(sink, "site.tw4", products, additives, recipes, kNow);

    const auto one = sink.OnPage(1);
    ASSERT_EQ(one.size(), 6u);
    EXPECT_EQ(one[0].text, "site.tw4 Totalizer Report - Printed January 01, 2026 14:35 ");
    EXPECT_EQ(one[0].line, 0);
    EXPECT_EQ(one[1].text, " Totals by Product / Arm");
    EXPECT_EQ(one[1].line, 3);
    // Each cell is 12 characters, right-aligned, with one space between cells, so six columns make
    // 6*12+5 = 77 characters.
    EXPECT_EQ(one[2].text, "     Product           IV           GV          GST          GSV         Mass");
    EXPECT_EQ(one[2].line, 5);
    EXPECT_EQ(one[3].text, "   ---------    ---------    ---------    ---------    ---------    ---------");
    EXPECT_EQ(one[4].text, "          P1            1            2            3            4            5");
    // Cut to its first twelve characters.
    EXPECT_EQ(one[5].text.substr(0, 12), " Premium Plu");
    EXPECT_EQ(one[5].line, 8);

    const auto two = sink.OnPage(2);
    ASSERT_EQ(two.size(), 5u);
    EXPECT_EQ(two[0].text, "site.tw4 Totalizer Report Pg 2 - Printed January 01, 2026 14:35 ");
    EXPECT_EQ(two[1].text, "Additive Totals");
    EXPECT_EQ(two[2].text, "    Additive       Volume");
    EXPECT_EQ(two[4].text, "  Additive 1         25.5");

    const auto three = sink.OnPage(3);
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[0].text, "site.tw4 Totalizer Report Pg 3 - Printed January 01, 2026 14:35 ");
    EXPECT_EQ(three[1].text, "Totals by Recipe");
    // A table with no rows still prints its title and column titles.
    EXPECT_EQ(three[2].text, "      Recipe           IV           GV          GST          GSV         Mass");
    EXPECT_EQ(sink.page, 3);
}

TEST_F(TotalsPrint, ALongListGoesOnOverANewPageUnderItsTitles) {
    RecordingSink sink;
    const TotalsTable none{{"Additive", "Volume"}, {}};
    PrintTotals(sink, "site.tw4", Products(120), none, none, kNow);

    std::vector<std::string> rows;
    for (const auto& l : sink.lines) {
        EXPECT_LT(l.line, kTotalsPageLines) << l.text;
        // A product row is 77 characters and its last cell, starting at 5*13 = 65, is "5"
        // right-aligned. Titles and rules never match this.
        if (l.text.size() == 77 && l.text.compare(65, 12, "           5") == 0) rows.push_back(l.text);
    }
    // Every row printed once, in order.
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_EQ(rows.front().substr(0, 12), "          P1");
    EXPECT_EQ(rows.back().substr(0, 12), "        P120");
    // The second page repeats the column titles and the rule above its rows.
    const auto two = sink.OnPage(2);
    ASSERT_GE(two.size(), 3u);
    // The continuation page has no report header. Its first two lines are page 1's column titles
    // and rule.
    EXPECT_EQ(two[0].text, sink.OnPage(1)[2].text);
    EXPECT_EQ(two[1].text, sink.OnPage(1)[3].text);
    EXPECT_LT(two[0].line, two[2].line);
    // The additives and recipes still get their own pages.
    EXPECT_EQ(sink.page, 4);
    // "Pg 2" sits at offset 26, just after "site.tw4 Totalizer Report ". So the number counts
    // report sections, not sheets: the third sheet says Pg 2.
    EXPECT_EQ(sink.OnPage(3)[0].text.find("Pg 2"), 26u);
}

// Cells that use all 12 characters still get exactly one space between them, and an empty cell
// prints as 12 spaces.
TEST_F(TotalsPrint, CellsThatFillTheirColumnStayApart) {
    struct Case {
        std::vector<std::string> row;
        const char* printed;
    };
    const Case cases[] = {
        {{"Diesel", "refused NO30", "1", "2", "3", "4"},
         "      Diesel refused NO30            1            2            3            4"},
        {{"Premium Plus", "123456789012", "refused NO14", "refused NO14", "", "5"},
         "Premium Plus 123456789012 refused NO14 refused NO14                         5"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        TotalsTable products = Products(0);
        products.rows.push_back(c.row);
        int line = 0;
        // With no report header, the sink receives only the column titles, the rule and the one
        // row.
        PrintTotalsList(sink, products, line);
        ASSERT_EQ(sink.lines.size(), 3u);
        EXPECT_EQ(sink.lines[2].text, c.printed);
    }
}

TEST(TotalsCell, CutsAndAlignsByCharacters) {
    EXPECT_EQ(TotalsCell("IV"), "          IV");
    EXPECT_EQ(TotalsCell(""), std::string(12, ' '));
    EXPECT_EQ(TotalsCell("123456789012345"), "123456789012");
    // Twelve characters, whatever bytes they take.
    EXPECT_EQ(TotalsCell("Gasöl Süd"), "   Gasöl Süd");
    EXPECT_EQ(TotalsCell("ÄÄÄÄÄÄÄÄÄÄÄÄÄ"), "ÄÄÄÄÄÄÄÄÄÄÄÄ");
}
