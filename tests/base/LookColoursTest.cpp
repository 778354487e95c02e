// Text colours for the looks and the starting width of the tree pane.
#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "base/LookColours.h"
#include "base/PaneLayout.h"

using namespace ferrolyn;

TEST(LookColours, TextReadsOnLightAndDarkBackgrounds) {
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio({120, 120, 120}, {120, 120, 120}), 1.0, 0.001);
    // The backgrounds of the looks, from the pale blues to the black style's
    // dark grey; each gets a text colour of sufficient contrast.
    const Rgb backgrounds[] = {{194, 216, 241}, {83, 83, 83}, {40, 40, 40}, {255, 223, 114},
                               {208, 212, 221}, {10, 36, 106}, {128, 128, 128}};
    for (const Rgb& b : backgrounds) {
        SCOPED_TRACE(testing::Message() << int(b.r) << "," << int(b.g) << "," << int(b.b));
        EXPECT_GE(ContrastRatio(ReadableTextOn(b), b), kReadableContrast);
    }
    // The black style's dark grey takes light text.
    EXPECT_GT(RelativeLuminance(ReadableTextOn({83, 83, 83})), 0.9);
    // Several backgrounds (a gradient): one colour that reads on all.
    const Rgb lights[] = {{255, 255, 255}, {190, 205, 225}};
    const Rgb darks[] = {{83, 83, 83}, {30, 30, 30}};
    for (const Rgb* set : {lights, darks}) {
        const Rgb text = ReadableTextOnAll(set, 2);
        EXPECT_GE(std::min(ContrastRatio(text, set[0]), ContrastRatio(text, set[1])), kReadableContrast);
    }
}

TEST(PaneLayout, TreeWidthFollowsItsItemsOrTheUsersDrag) {
    struct Case {
        int needed, remembered, available, expected;
    } cases[] = {
        {100, 0, 1200, kTreePaneMinimum},  // short names keep the usual width
        {310, 0, 1200, 310},               // long names widen the pane
        {310, 180, 1200, 180},             // the user's drag wins, narrower too
        {900, 0, 900, 600},                // the list keeps a third
        {310, 0, 0, 310},                  // size not known yet
    };
    for (const Case& c : cases) EXPECT_EQ(TreePaneWidth(c.needed, c.remembered, c.available), c.expected) << c.needed;

    MemoryProfile profile;
    EXPECT_EQ(ReadTreePaneWidth(profile), 0);
    StoreTreePaneWidth(profile, 275);
    EXPECT_EQ(ReadTreePaneWidth(profile), 275);
}
