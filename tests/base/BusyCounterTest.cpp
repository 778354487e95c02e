#include <gtest/gtest.h>

#include <vector>

#include "base/BusyCounter.h"

using namespace ferrolyn;

TEST(BusyCounter, NestedGuardsKeepTheOuterOperationBusy) {
    std::vector<bool> seen;
    BusyCounter::Instance().SetListener([&](bool busy) { seen.push_back(busy); });
    EXPECT_FALSE(BusyFlag());
    {
        BusyGuard outer;
        EXPECT_TRUE(BusyFlag());
        {
            BusyGuard inner;
            EXPECT_EQ(BusyCounter::Instance().Count(), 2);
        }
        // The inner window's end must not end the outer operation's busy state.
        EXPECT_TRUE(BusyFlag());
    }
    EXPECT_FALSE(BusyFlag());
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false}));
    // An unmatched Leave never drives the count below zero.
    BusyCounter::Instance().Leave();
    EXPECT_EQ(BusyCounter::Instance().Count(), 0);
    BusyCounter::Instance().SetListener(nullptr);
}
