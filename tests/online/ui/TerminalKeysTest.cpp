// The terminal window pressed with real keys (the X server's test
// extension): a typed EXIT, and Escape during a macro loop. Keys go to the
// window that has the focus on the shared display, so these tests run
// while no other test runs. Against the simulator on 127.0.21.45 and up.
#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>

#include "OnlineTerminal.h"

using namespace ferrolyn;
using ferrolyn::test::EmulatorOf;
using ferrolyn::test::OnlineTerminal;

TEST(TerminalKeysUi, ATypedExitClosesTheTerminalWithoutACritical) {
    OnlineTerminal term("127.0.21.45");
    ASSERT_NE(term.view, nullptr);
    // Real keys: the command line grows a line and scrolls, and empties as
    // EXIT runs; the terminal closes while that scroll still animates.
    term.view->CommandLine()->SetFocus();
    term.Run(200);
    wxUIActionSimulator keys;
    keys.Text("EXIT");
    keys.Char(WXK_RETURN);
    for (int i = 0; i < 200 && EmulatorOf(*term.doc); ++i) term.Run(10);
    EXPECT_EQ(EmulatorOf(*term.doc), nullptr);
    EXPECT_NE(term.t.Docs().GetDocumentsVector().size(), 0u);
}

TEST(TerminalKeysUi, EscapeEndsAMacroLoopOfItsOwnLinesWithinASecond) {
    OnlineTerminal term("127.0.21.46");
    ASSERT_NE(term.view, nullptr);
    const std::string macro = term.Macro("loop.MAC", "// spins\r\nTOP:\r\n// again\r\nGOTO TOP\r\n");
    // The program's main loop: the waits of a macro yield through it.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // The key is pressed from a timer while the loop runs: a loop that never
    // lets events run never sees the timer either.
    std::chrono::steady_clock::time_point pressed{};
    wxString statusWhileRunning;
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        statusWhileRunning = term.Status();
        pressed = std::chrono::steady_clock::now();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    // Should Escape be lost, the test ends the macro itself rather than hang.
    wxTimer rescue;
    rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { term.view->Session().Close(); });
    press.StartOnce(300);
    rescue.StartOnce(5000);
    term.Type(wxString::FromUTF8("PLAY " + macro + "\n"));
    for (int i = 0; i < 600 && term.view->Session().MacroRunning(); ++i) term.Run(10);
    const auto ended = std::chrono::steady_clock::now();
    rescue.Stop();
    EXPECT_FALSE(term.view->Session().MacroRunning());
    EXPECT_EQ(statusWhileRunning, "Running macro...");
    ASSERT_NE(pressed, std::chrono::steady_clock::time_point{});
    EXPECT_LT(ended - pressed, std::chrono::seconds(1));
    EXPECT_EQ(term.Status(), "Macro aborted by user");
}
