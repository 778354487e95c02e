// The item list of a layout stays sorted by line, then column.
#include <gtest/gtest.h>

#include <utility>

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

// What a window shows is found by line, and an item by its address alone.
TEST(ReportLayout, LineSpansAndPositions) {
    ReportLayout layout;
    for (auto [line, column] : {std::pair{1, 0}, {1, 9}, {3, 4}, {5, 0}, {5, 2}})
        layout.InsertItemSorted(std::make_unique<CacheItem>(line, column, "x"));
    struct Case {
        int first, last;
        size_t begin, end;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 2}, {0, 2, 0, 2}, {2, 4, 2, 3}, {5, 5, 3, 5}, {0, 99, 0, 5}, {6, 9, 5, 5}, {4, 2, 3, 3},
    };
    for (const Case& c : cases) {
        const auto [begin, end] = layout.LineSpan(c.first, c.last);
        EXPECT_EQ(begin, c.begin) << c.first << "-" << c.last;
        EXPECT_EQ(end, c.end) << c.first << "-" << c.last;
    }

    CacheItem* third = layout.Items()[2].get();
    EXPECT_EQ(layout.IndexOf(third), 2);
    // Found by address even while its place is being changed.
    third->line = 0;
    EXPECT_EQ(layout.IndexOf(third), 2);
    const CacheItem elsewhere(3, 4, "x");
    EXPECT_EQ(layout.IndexOf(&elsewhere), -1);
    EXPECT_EQ(layout.IndexOf(nullptr), -1);
}

}  // namespace
}  // namespace ferrolyn
