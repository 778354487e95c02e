/*
 * Checks FrameCommandState, which takes a command id and a FrameCommandContext and returns an
 * optional state with enabled and checked flags. An empty result means the frame leaves the
 * command to the active document, and IsDocumentCommand marks those ids. The context's busy flag,
 * active configuration document, online link and current look are the inputs. The last test also
 * checks that the look is read from and stored in a profile, with a default.
 */
#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "base/AppLook.h"
#include "base/CommandRules.h"

using namespace ferrolyn;

TEST(CommandRules, BusyGreysEveryFrameCommandAndPreviewIsNeverOn) {
    FrameCommandContext idle, busy;
    busy.busy = true;
    // The frame's own commands: decided here, busy or not.
    const int frame[] = {ID_NEW_REPORT, ID_NEW_TRANSLATION, ID_NEW_EQUATIONSET, ID_NEW_DRIVERDB, ID_FILE_NEW,
                         ID_FILE_OPEN, ID_FILE_PRINT_SETUP, ID_GENERAL_OPTS, ID_APP_EXIT, ID_HELP_FINDER};
    for (int id : frame) {
        // ASSERT_TRUE stops the test before the dereference below if a frame command ever yields
        // no state.
        ASSERT_TRUE(FrameCommandState(id, idle)) << id;
        EXPECT_TRUE(FrameCommandState(id, idle)->enabled) << id;
        EXPECT_FALSE(FrameCommandState(id, busy)->enabled) << id;
    }
    // The document's file commands: greyed while busy, else its document decides.
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT}) {
        // When idle these give no state, so the document decides; when busy the frame answers for
        // them with a disabled state.
        EXPECT_FALSE(FrameCommandState(id, idle).has_value()) << id;
        EXPECT_TRUE(IsDocumentCommand(id)) << id;
        ASSERT_TRUE(FrameCommandState(id, busy)) << id;
        EXPECT_FALSE(FrameCommandState(id, busy)->enabled) << id;
    }
    // Print preview gets a state but stays disabled even when idle.
    EXPECT_FALSE(FrameCommandState(ID_FILE_PRINT_PREVIEW, idle)->enabled);
    // The window manager stays enabled while busy, unlike the frame commands above.
    EXPECT_TRUE(FrameCommandState(ID_WINDOW_MANAGER, busy)->enabled);
    // Commands the documents own are not the frame's to decide.
    for (int id : {ID_READALL, ID_EDIT_COPY, ID_DOC_OPTIONS, ID_INSERT}) {
        EXPECT_FALSE(FrameCommandState(id, idle).has_value()) << id;
        EXPECT_FALSE(FrameCommandState(id, busy).has_value()) << id;
        EXPECT_TRUE(IsDocumentCommand(id)) << id;
    }
    EXPECT_FALSE(IsDocumentCommand(ID_GENERAL_OPTS));
}

TEST(CommandRules, FirmwareNeedsAnOnlineActiveConfigurationDocument) {
    // Each row gives busy, whether the active document is a configuration document, whether it is
    // online, and the expected result; only the first row, idle with an online configuration
    // document, is enabled.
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
        // The state is dereferenced unchecked, so firmware upgrade always gets a state from the
        // frame.
        EXPECT_EQ(FrameCommandState(ID_UPGRADEFIRMWARE, ctx)->enabled, c.enabled);
    }
}

TEST(CommandRules, LooksAreRadioMarkedAndStoredWithTheirDefault) {
    FrameCommandContext ctx;
    ctx.currentLook = ID_VIEW_APPLOOK_OFF_2007_BLACK;
    // Only the id equal to currentLook is checked; other looks get a state that is unchecked.
    EXPECT_EQ(FrameCommandState(ID_VIEW_APPLOOK_OFF_2007_BLACK, ctx)->checked, true);
    EXPECT_EQ(FrameCommandState(ID_VIEW_APPLOOK_VS_2008, ctx)->checked, false);
    EXPECT_FALSE(FrameCommandState(211, ctx).has_value());

    MemoryProfile profile;
    // An empty profile reads back the default, 210.
    EXPECT_EQ(ReadAppLook(profile), 210);
    StoreAppLook(profile, 216);
    EXPECT_EQ(ReadAppLook(profile), 216);
    // The style button offers the Office 2007 styles and Windows 7 only.
    for (int id = 200; id <= 225; ++id) EXPECT_EQ(IsStyleButtonLook(id), id >= 215 && id <= 219) << id;
    profile.WriteString("Workspace", "ApplicationLook", "212");
    // A stored value the reader rejects, here 212, reads as the default 210 rather than being
    // used.
    EXPECT_EQ(ReadAppLook(profile), 210);
}
