// The terminal's command buttons and their string-table entries.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/CommandButtons.h"
#include "resources/StringTable.h"

namespace ferrolyn {
namespace {

// Walks every panel's buttons once and collects ids and captions in sets, so a repeat fails the
// insert. It also joins the captions of the buttons that run at once in panel order, so the final
// string checks that order as well.
TEST(CommandButtons, NinetySixUniqueButtonsNineteenOfWhichRunAtOnce) {
    std::set<int> ids;
    std::set<std::string> captions;
    std::string atOnce;
    int total = 0;
    for (const CommandPanel& panel : CommandPanels) {
        for (int i = 0; i < panel.count; ++i) {
            const CommandButton& b = panel.buttons[i];
            ++total;
            EXPECT_TRUE(ids.insert(b.id).second) << b.caption;
            EXPECT_TRUE(captions.insert(b.caption).second) << b.caption;
            // The text entry under id + 125 must not be another button's.
            EXPECT_EQ(FindCommandButton(b.id + kCommandTextOffset), nullptr) << b.caption;
            if (b.runsAtOnce) atOnce += std::string(b.caption) + " ";
            // The prompt and the command text both come from the table.
            const std::string entry = LoadStringId(b.id);
            EXPECT_EQ(entry.substr(entry.find('\n') + 1), b.title);
            EXPECT_EQ(entry.rfind(std::string(b.caption) + " ", 0), 0u) << entry;
        }
    }
    EXPECT_EQ(total, 96);
    EXPECT_EQ(atOnce, "BA EE EQ RS EB ET RP IR RR SR CF LO SA SP ST PF DA OA SW ");
}

TEST(CommandButtons, StringTableAnswersBothEntriesOfAButton) {
    // For AR the prompt sits at 32843 and its command text at 32843 + 125 = 32968. EQ runs at once
    // and its text ends in CR LF, while AR's ends in a space.
    EXPECT_EQ(LoadStringId(32990), "EQ\r\n");
    EXPECT_EQ(LoadStringId(32968), "AR ");
    EXPECT_EQ(LoadStringId(32843), "AR - Resets all alarms (if none specified).\nAlarm Reset");
    EXPECT_EQ(LoadStringId(32946).substr(LoadStringId(32946).find('\n') + 1), "Read Parameter Security Level");
    EXPECT_EQ(LoadStringId(32947).substr(LoadStringId(32947).find('\n') + 1), "Change Parameter Security Level");
    // Ids of the range without a button, and beyond it, have no text.
    EXPECT_EQ(LoadStringId(32838), "");
    // The id 125 above a button-less id has no text either.
    EXPECT_EQ(LoadStringId(32838 + 125), "");
    EXPECT_EQ(LoadStringId(32950 + 126), "");
}

TEST(CommandButtons, PanelsInRibbonOrder) {
    const char* labels[] = {"Delivery Status", "Batch/Trans", "Recipe", "System Info", "Configuration",
                            "Reports/Logs", "Diagnostics", "WritePrompt", "Miscellaneous"};
    // These counts add up to 96, the total checked in the first test.
    const int counts[] = {14, 19, 11, 14, 13, 8, 2, 8, 7};
    for (int i = 0; i < kCommandPanelCount; ++i) {
        EXPECT_STREQ(CommandPanels[i].label, labels[i]);
        EXPECT_EQ(CommandPanels[i].count, counts[i]) << labels[i];
    }
    // The first button of the first panel and the last button of the last panel pin both ends of
    // the table.
    EXPECT_STREQ(CommandPanels[0].buttons[0].caption, "AR");
    EXPECT_STREQ(CommandPanels[8].buttons[6].caption, "SW");
}

}  // namespace
}  // namespace ferrolyn
