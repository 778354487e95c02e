/*
 * Builds tree shapes from a synthetic configuration and checks their items, order, images and
 * selection mapping. Each test hands BuildTreeShape the config's directory chain, its well-known
 * directories and an ArmLayout that it adjusts by hand. Items are addressed by index:
 * ChildTexts(-1) lists the root's children, and Find returns -1 when no item matches, searching
 * either the whole tree or only below a given parent. ResolveSelection then turns an item into the
 * directory, subdirectory and row that a click on it selects.
 */
#include <gtest/gtest.h>

#include "SyntheticConfig.h"
#include "views/TreeShape.h"

namespace ferrolyn {
namespace {

using Texts = std::vector<std::string>;

class TreeShapeTest : public ::testing::Test {
protected:
    // Only the layout varies between builds; the configuration is the fixture's own.
    TreeShape Build(const ArmLayout& layout) { return BuildTreeShape(config.Head(), config.WellKnown(), layout); }
    test::SyntheticConfig config;
};

TEST_F(TreeShapeTest, OneArmWithoutBaysShowsOnlyTheConfiguredInstances) {
    TreeShape t = Build(test::SimpleLayout(1));
    EXPECT_EQ(t.ChildTexts(-1), (Texts{"Config Directory", "System Directory", "Arm 1", "Recipe Directory"}));
    EXPECT_EQ(t.ChildTexts(t.Find("Config Directory")),
              (Texts{"050 - Load Arm Layout", "800 - Pulse Inputs", "810 - Pulse Outputs", "820 - Digital Inputs",
                     "830 - Digital Outputs", "840 - Analog I/O"}));
    EXPECT_EQ(t.ChildTexts(t.Find("System Directory")),
              (Texts{"Security Directory", "100 - System Setup", "200 - Units and Ticketing", "300 - Batch Control",
                     "400 - Display and Keypad", "500 - Features and Options", "600 - Alarms",
                     "700 - Communications", "1500 - Injector System", "1600 - Split Architecture"}));
    EXPECT_EQ(t.ChildTexts(t.Find("600 - Alarms")), Texts{"User Alarms"});
    EXPECT_EQ(t.ChildTexts(t.Find("700 - Communications")), Texts{"Serial Port"});
    EXPECT_EQ(t.ChildTexts(t.Find("1500 - Injector System")), (Texts{"InjectorFlowControl", "Injectors"}));

    const int arm = t.Find("Arm 1");
    EXPECT_EQ(t.ChildTexts(arm), (Texts{"1000 - Arm Setup", "1100 - Arm Flow Control", "1200 - Arm Additives",
                                        "1300 - Arm Ticket", "Meter 1"}));
    const int meter = t.Find("Meter 1", arm);
    EXPECT_EQ(t.ChildTexts(meter), (Texts{"2000 - Meter Setup", "2100 - Valve Control", "2200 - Temperature",
                                          "2300 - Density Measurement", "Product 1"}));
    EXPECT_EQ(t.ChildTexts(t.Find("2300 - Density Measurement", meter)),
              (Texts{"Solartron Densitometer", "Sarasota Densitometer", "UGC Densitometer", "Other Densitometer"}));
    EXPECT_EQ(t.Find("Arm 2"), -1);
    EXPECT_EQ(t.Find("Meter 2"), -1);
    EXPECT_EQ(t.Find("Bay A"), -1);
    EXPECT_EQ(t.Find("Bay B"), -1);

    const int recipe = t.Find("Recipe Directory");
    // The recipe directory holds exactly eight recipes in this configuration.
    ASSERT_EQ(t.ChildTexts(recipe).size(), 8u);
    EXPECT_EQ(t.ChildTexts(t.Find("Recipe 04", recipe)), Texts{"Recipe Injectors"});

    // Each level of the tree carries its own image: root directories, system groups, arms, meters,
    // products and recipe items.
    EXPECT_EQ(t.items[static_cast<size_t>(t.Find("Config Directory"))].image, kImageRoot);
    EXPECT_EQ(t.items[static_cast<size_t>(t.Find("600 - Alarms"))].image, kImageSystem);
    EXPECT_EQ(t.items[static_cast<size_t>(arm)].image, kImageArm);
    EXPECT_EQ(t.items[static_cast<size_t>(meter)].image, kImageMeter);
    EXPECT_EQ(t.items[static_cast<size_t>(t.Find("Product 1"))].image, kImageProduct);
    EXPECT_EQ(t.items[static_cast<size_t>(t.Find("Recipe Injectors"))].image, kImageRecipe);
    // The tree opens with the load arm layout selected.
    EXPECT_EQ(t.initialSelection, t.Find("050 - Load Arm Layout"));
}

TEST_F(TreeShapeTest, ArmLayoutsPlaceMetersAndProducts) {
    // Arm type 5 with n = 3 products, r = 1 ratio product: two meters, the
    // second carrying two products.
    ArmLayout ratio = test::SimpleLayout(1);
    // Index 0 is the first arm; productCount is indexed by arm, then by meter within it.
    ratio.armType[0] = 5;
    ratio.meterCount[0] = 2;
    ratio.productCount[0][0] = 1;
    ratio.productCount[0][1] = 2;
    TreeShape t = Build(ratio);
    const int arm = t.Find("Arm 1");
    EXPECT_EQ(t.ChildTexts(t.Find("Meter 1", arm)).back(), "Product 1");
    Texts second = t.ChildTexts(t.Find("Meter 2", arm));
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(Texts(second.end() - 2, second.end()), (Texts{"Product 2", "Product 3"}));
    EXPECT_EQ(t.Find("Product 4"), -1);

    // A meter without products has none; so neither has its arm.
    ArmLayout bare = test::SimpleLayout(1);
    bare.productCount[0][0] = 0;
    t = Build(bare);
    EXPECT_NE(t.Find("Meter 1"), -1);
    EXPECT_EQ(t.Find("Product 1"), -1);

    // Two arms and bay B: the recipe follows the last arm, bay B comes last
    // with its own image, bay A stays hidden.
    ArmLayout two = test::SimpleLayout(2);
    two.bayBUsed = true;
    t = Build(two);
    EXPECT_EQ(t.ChildTexts(-1), (Texts{"Config Directory", "System Directory", "Arm 1", "Arm 2", "Recipe Directory", "Bay B"}));
    EXPECT_EQ(t.items[static_cast<size_t>(t.Find("Bay B"))].image, kImageBayB);
    // Bay B is a leaf: it has no children.
    EXPECT_TRUE(t.ChildTexts(t.Find("Bay B")).empty());
    EXPECT_NE(t.Find("Meter 1", t.Find("Arm 2")), -1);
    EXPECT_NE(t.Find("Product 1", t.Find("Meter 1", t.Find("Arm 2"))), -1);
}

// Clearing a well-known slot drops the group item that depends on it. Clearing the communications
// slot also removes its Serial Port child.
TEST_F(TreeShapeTest, MissingGroupTablesGiveNoGroupItems) {
    WellKnownDirectories known = config.WellKnown();
    known[kSlotUserAlarm] = nullptr;
    known[kSlotRecipeInj] = nullptr;
    known[kSlotComm] = nullptr;
    TreeShape t = BuildTreeShape(config.Head(), known, test::SimpleLayout(1));
    EXPECT_EQ(t.Find("User Alarms"), -1);
    EXPECT_EQ(t.Find("Recipe Injectors"), -1);
    EXPECT_EQ(t.Find("700 - Communications"), -1);
    EXPECT_EQ(t.Find("Serial Port"), -1);
}

TEST_F(TreeShapeTest, SelectionRules) {
    ArmLayout layout = test::SimpleLayout(2);
    layout.bayAUsed = layout.bayBUsed = true;
    TreeShape t = Build(layout);
    // Expected resolution for one item: the table name and current row of its directory, the
    // subdirectory index, and the selected row.
    struct Case {
        const char* item;
        const char* directoryTable;
        int directoryRow;
        int subdirectory;  // -1: none
        int row;
    };
    const Case cases[] = {
        {"Bay A", "bay_config", 0, 0, 0},
        {"Bay B", "bay_config", 1, 1, 1},
        {"Arm 2", "arm_config", 1, -1, 1},
        {"User Alarms", "user_alarm_config", 0, 0, 0},
        {"Serial Port", "serial_port_config", 0, 0, 0},
        {"700 - Communications", "comm_config", 0, 0, 0},
        {"050 - Load Arm Layout", "load_arm_layout", 0, 0, 0},
        {"1000 - Arm Setup", "arm_config", 0, 0, 0},
    };
    // SCOPED_TRACE names the failing item; ASSERT inside the loop ends the whole test at the first
    // item that is not found.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int item = t.Find(c.item);
        ASSERT_GE(item, 0);
        TreeSelection s = ResolveSelection(t, item);
        ASSERT_NE(s.directory, nullptr);
        EXPECT_EQ(s.directory->TableName(), c.directoryTable);
        EXPECT_EQ(s.directory->GetCurrentRow(), c.directoryRow);
        EXPECT_EQ(s.subdirectory ? s.subdirectory->GetIndex() : -1, c.subdirectory);
        EXPECT_EQ(s.row, c.row);
    }
    // A meter below its arm has many rows: no subdirectory, its own row.
    TreeSelection meter = ResolveSelection(t, t.Find("Meter 1", t.Find("Arm 2")));
    EXPECT_EQ(meter.subdirectory, nullptr);
    // Arm 2's first meter is selected at row 6.
    EXPECT_EQ(meter.row, 6);
    // The injectors of the fourth recipe: rows 132 on.
    TreeSelection injectors = ResolveSelection(t, t.Find("Recipe Injectors", t.Find("Recipe 04")));
    ASSERT_NE(injectors.subdirectory, nullptr);
    EXPECT_EQ(injectors.subdirectory->GetIndex(), 132);
    // With 44 injector rows per recipe, the fourth recipe starts at 3 × 44 = 132, and both the
    // subdirectory index and the row equal that offset.
    EXPECT_EQ(injectors.row, 132);
    // A top-level directory whose only subdirectory is "Unused Sub" shows it.
    TreeSelection alarms = ResolveSelection(config.WellKnown()[kSlotAlarm], true);
    EXPECT_EQ(alarms.subdirectory, config.WellKnown()[kSlotAlarm]->GetFirstSubdirectory());
}

}  // namespace
}  // namespace ferrolyn
