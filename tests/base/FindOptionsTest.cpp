/*
 * MatchText looks for the search text within a given text and folds case, including non-ASCII
 * letters, only when ignoreCase is set. ToUpperText is checked on bytes that form no character.
 * SearchHistory keeps the fifteen newest entries, newest first, and keeps repeats.
 */
#include <gtest/gtest.h>

#include "base/FindOptions.h"
#include "base/SearchHistory.h"

using namespace ferrolyn;

TEST(FindOptions, MatchTextTable) {
    // Without ignoreCase the match is exact, so a lower-case search misses upper-case text; an
    // empty search matches anything, even empty text.
    struct Case { const char* search; bool ignoreCase; const char* text; bool match; } cases[] = {
        {"pump", true, "Main PUMP 2", true},
        {"pump", false, "Main PUMP 2", false},
        {"PUMP", false, "Main PUMP 2", true},
        {"", false, "anything", true},
        {"", true, "", true},
        {"x", false, "", false},
        {"main pump 3", true, "Main PUMP 2", false},
        {"straße", true, "STRASSE STRAßE", true},
        {"ÉCHO", true, "écho du bras", true},
        {"насос", true, "НАСОС 1", true},
        {"насос", false, "НАСОС 1", false},
    };
    for (const auto& c : cases) {
        FindOptions o;
        o.ignoreCase = c.ignoreCase;
        o.SetSearchText(c.search);
        EXPECT_EQ(o.MatchText(c.text), c.match) << c.search << " in " << c.text;
    }
}

TEST(FindOptions, UpperCaseKeepsMalformedBytes) {
    // Bytes that form no character pass through unchanged while the letters around them are still
    // raised.
    EXPECT_EQ(ToUpperText("ab\xff" "c"), "AB\xff" "C");
    EXPECT_EQ(ToUpperText("\xc3"), "\xc3");
}

TEST(SearchHistory, KeepsTheNewestFifteenWithRepeats) {
    SearchHistory h;
    // Sixteen adds push out t1, the oldest.
    for (int i = 1; i <= 16; ++i) h.Add("t" + std::to_string(i));
    ASSERT_EQ(h.Entries().size(), 15u);
    EXPECT_EQ(h.Entries().front(), "t16");
    EXPECT_EQ(h.Entries().back(), "t2");
    // A repeat goes to the front again without its earlier copy being removed.
    h.Add("t16");
    EXPECT_EQ(h.Entries()[0], "t16");
    EXPECT_EQ(h.Entries()[1], "t16");
}
