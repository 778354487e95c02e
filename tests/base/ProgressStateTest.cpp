/*
 * Tests ProgressState. SetPos returns the previous position and fills the caption only when the
 * whole percentage changes. Percent copes with empty or reversed ranges and large values, and
 * CutProgressText cuts at 511 bytes without splitting a UTF-8 character.
 */
#include <gtest/gtest.h>

#include "base/ProgressState.h"

using namespace ferrolyn;

TEST(ProgressState, CaptionChangesOnlyWithThePercentage) {
    ProgressState s;
    s.SetRange(0, 200);
    std::optional<std::string> caption;
    EXPECT_EQ(s.SetPos(50, "Pushing", &caption), 0);
    // 50 of 0..200 is 25%, and 51 is still 25%, so no caption follows.
    EXPECT_EQ(caption, "Pushing [25%]");
    caption.reset();
    EXPECT_EQ(s.SetPos(51, "Pushing", &caption), 50);
    EXPECT_FALSE(caption.has_value());
    // Back to 0 % is a change as well.
    s.SetPos(0, "Pushing", &caption);
    EXPECT_EQ(caption, "Pushing [0%]");
}

TEST(ProgressState, PercentUsesThePositionNotItsOffset) {
    EXPECT_EQ(ProgressState::Percent(15, 10, 20), 150);
    EXPECT_EQ(ProgressState::Percent(5, 7, 7), 0);
    EXPECT_EQ(ProgressState::Percent(5, 9, 7), 0);
    EXPECT_EQ(ProgressState::Percent(2000000000, 0, 2000000000), 100);  // no overflow
    ProgressState s;
    s.SetRange(3, 3);
    EXPECT_FALSE(s.BarVisible());
    s.SetRange(0, 1);
    EXPECT_TRUE(s.BarVisible());
}

TEST(ProgressState, TextIsCutAt511OnACharacterBoundary) {
    EXPECT_EQ(CutProgressText(std::string(600, 'a')).size(), 511u);
    EXPECT_EQ(CutProgressText("short"), "short");
    std::string s(510, 'a');
    // Two 2-byte characters start at byte 510, so cutting at 511 would split the first one and the
    // cut falls back to 510.
    s += "\xc3\xa9\xc3\xa9";  // é é across the cut
    EXPECT_EQ(CutProgressText(s), std::string(510, 'a'));
}
