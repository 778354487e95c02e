/*
 * Stored levels 0, 2 and 4 keep their own list index; 5, -1 and 1000 fall to index 0.
 */
#include <gtest/gtest.h>

#include "base/GeneralOptions.h"

using namespace ferrolyn;

TEST(GeneralOptionsRules, StoredLevelOutsideTheListSelectsPrintAll) {
    struct Case { int stored, index; } cases[] = {{0, 0}, {4, 4}, {2, 2}, {5, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(SuppressLevelListIndex(c.stored), c.index) << c.stored;
}
