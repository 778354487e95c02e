// The progress window: caption, text, bar, Cancel and Escape, its pump.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>

#include "FrameTestApp.h"
#include "shell/Progress.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CProgressWnd.h"

using namespace ferrolyn;

// The expected captions show how the percent is worked out: 50 in a 0 to 200 range is 25%, and 51
// still shows 25% because the fraction (25.5) is dropped. With a 10 to 20 range, 15 shows 150%, so
// the position is divided by the range's width without the lower bound being taken off.
TEST(ProgressWnd, CaptionTextAndBar) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CProgressWnd p(nullptr, "Pushing");
    ASSERT_NE(p.Window(), nullptr);
    EXPECT_TRUE(p.Window()->IsShown());
    EXPECT_FALSE(p.BarShown());
    p.SetRange(0, 200);
    EXPECT_TRUE(p.BarShown());
    EXPECT_EQ(p.SetPosition(50), 0);
    EXPECT_EQ(p.Caption(), "Pushing [25%]");
    p.SetPos(51);
    EXPECT_EQ(p.Caption(), "Pushing [25%]");
    p.SetRange(10, 20);
    p.SetPos(15);
    EXPECT_EQ(p.Caption(), "Pushing [150%]");
    // An empty range, lower equal to upper, hides the bar again.
    p.SetRange(5, 5);
    EXPECT_FALSE(p.BarShown());
    // Text longer than the window keeps is cut to 511 characters; 700 go in here.
    p.SetText(std::string(700, 'x'));
    EXPECT_EQ(p.Text().length(), 511u);
    // The range set last, 5 to 5, is the one GetUpper reports.
    EXPECT_EQ(p.GetUpper(), 5);
}

// The Escape key is queued to the main frame, not to the progress window, so the pump has to see
// keys addressed to any window; a Cancel click on the window's own button must have the same
// effect.
TEST(ProgressWnd, EscapeAndCancelMarkItCancelled) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    {
        CProgressWnd p(nullptr, "Pulling");
        p.PumpMessages();
        EXPECT_FALSE(p.IsCancelled());
        // An Escape key waiting in the queue, for whichever window.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&t.Frame());
        wxQueueEvent(t.Frame().GetEventHandler(), key.Clone());
        p.PumpMessages();
        EXPECT_TRUE(p.IsCancelled());
        EXPECT_TRUE(p.Window()->IsShown());  // the operation ends the window
    }
    {
        CProgressWnd p(nullptr, "Pulling");
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        auto* cancel = p.Window()->FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
        EXPECT_TRUE(p.IsCancelled());
        EXPECT_TRUE(p.Window()->IsShown());
    }
}

// A close request for the main frame that can be vetoed and a menu command are queued before a
// single pump. The menu command runs, yet afterwards the frame is still shown and is still the
// registered main frame.
TEST(ProgressWnd, ModalPumpDropsCloseRequestsForOtherWindows) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    {
        CProgressWnd p(nullptr, "Push All");
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, f.GetId());
        close.SetEventObject(&f);
        close.SetCanVeto(true);
        wxQueueEvent(f.GetEventHandler(), close.Clone());
        int clicks = 0;
        f.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++clicks; }, 31000);
        wxQueueEvent(f.GetEventHandler(), new wxCommandEvent(wxEVT_MENU, 31000));
        p.PumpMessages();
        EXPECT_EQ(clicks, 1);  // other events are delivered
    }
    t.Pump();
    EXPECT_TRUE(f.IsShown());
    EXPECT_EQ(CMainFrame::Get(), &f);
}

// The frame's busy flag lasts exactly as long as the object that CreateProgress returns.
TEST(ProgressWnd, DisplayFreeOperationsGetTheWindowThroughTheFactory) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto p = CreateProgress("Reading totals");
    auto* wnd = dynamic_cast<CProgressWnd*>(p.get());
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(t.Frame().BusyFlag());
    p.reset();
    EXPECT_FALSE(t.Frame().BusyFlag());
}
