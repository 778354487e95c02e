// The terminal's status-flag table against the simulated controller's own,
// written apart so that a slip in either shows.
#include <gtest/gtest.h>

#include "online/StatusFlagTable.h"
#include "sim/SimController.h"

namespace ferrolyn {
namespace {

TEST(StatusFlagTable, EqualsTheSimulatorsFlagsAndEndsWithAnUnnamedEntry) {
    const auto& sim = sim::StatusFlags();
    // ASSERT rather than EXPECT stops the test when the sizes differ, so the loop below never
    // indexes past the end of the simulator's vector.
    ASSERT_EQ(sim.size(), static_cast<size_t>(kStatusFlagCount));
    for (int i = 0; i < kStatusFlagCount; ++i) {
        ASSERT_NE(StatusFlagTable[i].name, nullptr);
        EXPECT_STREQ(StatusFlagTable[i].name, sim[size_t(i)].name) << i;
        EXPECT_EQ(StatusFlagTable[i].index, sim[size_t(i)].index) << StatusFlagTable[i].name;
        EXPECT_EQ(StatusFlagTable[i].mask, sim[size_t(i)].mask) << StatusFlagTable[i].name;
    }
    // The table holds one entry more than kStatusFlagCount, and that last entry's null name marks
    // where it ends.
    EXPECT_EQ(StatusFlagTable[kStatusFlagCount].name, nullptr);
}

TEST(StatusFlagTable, NamesMatchCaseSensitivelyAndStatesNeedTheWholeMask) {
    // A flag name followed by further text still finds its entry, while a bare prefix such as "S"
    // does not.
    ASSERT_NE(FindStatusFlag("ST done"), nullptr);
    EXPECT_EQ(FindStatusFlag("ST")->index, 2);
    EXPECT_EQ(FindStatusFlag("st"), nullptr);
    EXPECT_EQ(FindStatusFlag("XX"), nullptr);
    EXPECT_EQ(FindStatusFlag("S"), nullptr);

    const StatusFlagEntry& st = *FindStatusFlag("ST");
    // The character at the entry's index (2) is tested. 'D' is 0x44, which holds every bit the
    // state needs.
    EXPECT_EQ(StatusFlagState(st, "@@D@"), FlagState::Set);
    EXPECT_EQ(StatusFlagState(st, "@@K@"), FlagState::Clear);  // 0x4B: bits 0x01, 0x02, 0x08
    // A two-character text has nothing at index 2, so the state is Missing rather than Clear.
    EXPECT_EQ(StatusFlagState(st, "@@"), FlagState::Missing);
}

}  // namespace
}  // namespace ferrolyn
