/*
 * Checks FrameCommandState, which takes a command id and a context (busy flag, active document
 * kind, online state, current look). For frame commands it returns whether each one is enabled and
 * checked, and for commands the documents decide it returns nothing. Also checks how the
 * application look is stored in a profile, its fallback value, and which looks the style button
 * offers.
 */
#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "shell/AppLook.h"
#include "shell/CommandRules.h"

using namespace ferrolyn;

// Each gated command is on when idle and off when busy; the ASSERT guards the dereferences that
// follow.
TEST(CommandRules, BusyGreysEveryFrameCommandAndPreviewIsNeverOn) {
    const int gated[] = {ID_NEW_REPORT, ID_NEW_TRANSLATION, ID_NEW_EQUATIONSET, ID_NEW_DRIVERDB, ID_FILE_NEW,
                         ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT_SETUP,
                         ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_GENERAL_OPTS, ID_APP_EXIT, ID_HELP_FINDER};
    for (int id : gated) {
        FrameCommandContext idle, busy;
        busy.busy = true;
        ASSERT_TRUE(FrameCommandState(id, idle)) << id;
        EXPECT_TRUE(FrameCommandState(id, idle)->enabled) << id;
        EXPECT_FALSE(FrameCommandState(id, busy)->enabled) << id;
    }
    FrameCommandContext idle;
    // Print preview is off even when idle, while the window manager stays on while busy.
    EXPECT_FALSE(FrameCommandState(ID_FILE_PRINT_PREVIEW, idle)->enabled);
    FrameCommandContext busy;
    busy.busy = true;
    EXPECT_TRUE(FrameCommandState(ID_WINDOW_MANAGER, busy)->enabled);
    // Commands the documents own are not the frame's to decide.
    EXPECT_FALSE(FrameCommandState(ID_READALL, idle).has_value());
    EXPECT_FALSE(FrameCommandState(ID_EDIT_COPY, idle).has_value());
}

TEST(CommandRules, FirmwareNeedsAnOnlineActiveConfigurationDocument) {
    // Only the first row, idle with an online configuration document active, enables the firmware
    // upgrade.
    struct Case { bool busy, config, online, enabled; } cases[] = {
        {false, true, true, true},
        {true, true, true, false},
        {false, false, false, false},
        {false, true, false, false},
    };
    for (const auto& c : cases) {
        FrameCommandContext ctx;
        ctx.busy = c.busy;
        ctx.activeIsConfigDocument = c.config;
        ctx.activeConfigOnline = c.online;
        EXPECT_EQ(FrameCommandState(ID_UPGRADEFIRMWARE, ctx)->enabled, c.enabled);
    }
}

TEST(CommandRules, LooksAreRadioMarkedAndStoredWithTheirDefault) {
    FrameCommandContext ctx;
    ctx.currentLook = ID_VIEW_APPLOOK_OFF_2007_BLACK;
    EXPECT_EQ(FrameCommandState(ID_VIEW_APPLOOK_OFF_2007_BLACK, ctx)->checked, true);
    EXPECT_EQ(FrameCommandState(ID_VIEW_APPLOOK_VS_2008, ctx)->checked, false);
    // 211 is not one of the frame's commands, so no state is returned.
    EXPECT_FALSE(FrameCommandState(211, ctx).has_value());

    MemoryProfile profile;
    // An empty profile reads 210, and the stored value 212 written below also falls back to 210.
    EXPECT_EQ(ReadAppLook(profile), 210);
    StoreAppLook(profile, 216);
    EXPECT_EQ(ReadAppLook(profile), 216);
    // The style button offers the Office 2007 styles and Windows 7 only.
    for (int id = 200; id <= 225; ++id) EXPECT_EQ(IsStyleButtonLook(id), id >= 215 && id <= 219) << id;
    profile.WriteString("Workspace", "ApplicationLook", "212");
    EXPECT_EQ(ReadAppLook(profile), 210);
}
