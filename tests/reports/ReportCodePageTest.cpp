// The narrow texts of a report in each of its character sets.
#include <gtest/gtest.h>

#include "reports/ReportCodePage.h"

namespace ferrolyn {
namespace {

TEST(ReportCodePage, EachSetRoundTripsItsLettersAndMarksWhatItLacks) {
    struct Case {
        int set;
        const char* text;
        std::string narrow;
    };
    const Case cases[] = {
        {0, "Preis €5", "Preis \x80" "5"},
        {1, "Итого", "\x88\xE2\xAE\xA3\xAE"},
        {2, "Итого", "\xC8\xF2\xEE\xE3\xEE"},
        {3, "Łódź", "\xA3\xF3\x64\x9F"},
        {4, "Σύνολο", "\xD3\xFD\xED\xEF\xEB\xEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(ToReportNarrow(c.text, c.set), c.narrow);
        EXPECT_EQ(FromReportNarrow(c.narrow, c.set), c.text);
    }
    // A character the set lacks, and a broken UTF-8 sequence, become '?'.
    EXPECT_EQ(ToReportNarrow("a€b", 1), "a?b");
    EXPECT_EQ(ToReportNarrow("a\xE2\x82" "b", 2), "a?b");
    EXPECT_EQ(ToReportNarrow(std::string(300, 'x') + "€", 4), std::string(300, 'x') + "\x80");
    // A byte the set leaves unassigned reads as '?'.
    EXPECT_EQ(FromReportNarrow("a\xAA" "b", 4), "a?b");
    EXPECT_FALSE(IsValidReportCharacterSet(5));
    EXPECT_FALSE(IsValidReportCharacterSet(-1));
}

}  // namespace
}  // namespace ferrolyn
