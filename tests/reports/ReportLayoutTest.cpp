// The item list of a layout stays sorted by line, then column.
#include <gtest/gtest.h>

#include "reports/ReportLayout.h"

namespace ferrolyn {
namespace {

TEST(ReportLayout, NewLayoutHasOneDefaultPage) {
    ReportLayout layout;
    EXPECT_EQ(layout.PageSize(), (ReportSize{80, 60}));
    EXPECT_EQ(layout.Pages(), 1);
    EXPECT_TRUE(layout.FormFeed());
    EXPECT_EQ(layout.CharacterSet(), 0);
    EXPECT_EQ(layout.GetExtent(), (ReportSize{80, 60}));

    layout.PageSize(132, 60);
    layout.Pages(3);
    EXPECT_EQ(layout.GetExtent(), (ReportSize{132, 180}));
    // Zero or negative values only read.
    layout.PageSize(0, 10);
    layout.Pages(0);
    layout.CharacterSet(-1);
    EXPECT_EQ(layout.GetExtent(), (ReportSize{132, 180}));
    EXPECT_EQ(layout.CharacterSet(), 0);
}

TEST(ReportLayout, ItemsKeepReadingOrder) {
    ReportLayout layout;
    layout.InsertItemSorted(std::make_unique<CacheItem>(5, 10, "a"));
    layout.InsertItemSorted(std::make_unique<CacheItem>(2, 40, "b"));
    EXPECT_EQ(layout.InsertItemSorted(std::make_unique<CacheItem>(5, 3, "c")), 1u);
    auto order = [&] {
        std::string s;
        for (const auto& item : layout.Items()) s += item->caption;
        return s;
    };
    EXPECT_EQ(order(), "bca");

    EXPECT_EQ(layout.FindItem(5, 3), layout.Items()[1].get());
    EXPECT_EQ(layout.FindItem(4, 0), nullptr);
    EXPECT_EQ(layout.FindItem(5, 11), nullptr);

    // An item placed on an occupied cell goes after the one there.
    layout.InsertItemSorted(std::make_unique<CacheItem>(5, 3, "d"));
    EXPECT_EQ(order(), "bcda");

    // Moving an item: re-sorted in place; removing hands it back.
    CacheItem* b = layout.Items()[0].get();
    b->line = 9;
    EXPECT_EQ(layout.ResortItem(b), 3);
    EXPECT_EQ(order(), "cdab");
    std::unique_ptr<CacheItem> removed = layout.RemoveItem(b);
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(layout.RemoveItem(b), nullptr);
    EXPECT_EQ(layout.ResortItem(b), -1);
    EXPECT_EQ(order(), "cda");
}

}  // namespace
}  // namespace ferrolyn
