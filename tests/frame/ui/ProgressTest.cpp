// The progress window: caption, text, bar, Cancel and Escape, its pump.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/Clock.h"

#include "FrameTestApp.h"
#include "base/Progress.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CProgressWnd.h"

using namespace ferrolyn;

TEST(ProgressWnd, CaptionTextAndBar) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CProgressWnd p(nullptr, "Pushing", true, t.app->Context().GetClock());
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
    p.SetRange(5, 5);
    EXPECT_FALSE(p.BarShown());
    p.SetText(std::string(700, 'x'));
    EXPECT_EQ(p.Text().length(), 511u);
    EXPECT_EQ(p.GetUpper(), 5);
}

TEST(ProgressWnd, EscapeAndCancelMarkItCancelled) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    {
        FakeClock clock;
        CProgressWnd p(nullptr, "Pulling", true, clock);
        p.PumpMessages();
        EXPECT_FALSE(p.IsCancelled());
        clock.Advance(CProgressWnd::kRepaintMs);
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
        // Escape while an operation waits on its controller: the events run
        // through the clock's pump, not the window's, and the focus stays
        // in the window the user was in.
        CProgressWnd p(nullptr, "Pushing", true, t.app->Context().GetClock());
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&t.Frame());
        wxQueueEvent(t.Frame().GetEventHandler(), key.Clone());
        wxTheApp->ProcessPendingEvents();
        EXPECT_TRUE(p.IsCancelled());
    }
    {
        CProgressWnd p(nullptr, "Pulling", true, t.app->Context().GetClock());
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        auto* cancel = p.Window()->FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
        EXPECT_TRUE(p.IsCancelled());
        EXPECT_TRUE(p.Window()->IsShown());
    }
}

// Stepped thousands of times, the window lets events run and repaints about
// once a repaint interval, yet a Cancel click is seen within 100 ms of the
// clock and the last text and position are shown.
TEST(ProgressWnd, PumpAndRepaintArePacedByTheClock) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    FakeClock clock;
    CProgressWnd p(nullptr, "Pulling", true, clock);
    p.SetRange(0, 4000);
    auto* cancel = p.Window()->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    constexpr int kStepMs = 1;
    int64_t clickedAt = -1, seenAt = -1;
    for (int i = 0; i < 4000 && seenAt < 0; ++i) {
        p.StepIt();
        p.SetText("Downloading meter " + std::to_string(i));
        p.PumpMessages();
        if (p.IsCancelled()) seenAt = clock.NowMs();
        if (i == 2000) {
            auto* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
            click->SetEventObject(cancel);
            wxQueueEvent(cancel->GetEventHandler(), click);
            clickedAt = clock.NowMs();
        }
        clock.Advance(kStepMs);
    }
    ASSERT_GE(seenAt, 0);
    EXPECT_LE(seenAt - clickedAt, 100);
    // 2000 steps of 1 ms: about 40 yields, not 2000.
    EXPECT_LE(p.Yields(), 2000 / CProgressWnd::kRepaintMs + 3);
    EXPECT_GE(p.Yields(), 2000 / CProgressWnd::kRepaintMs - 3);
    EXPECT_EQ(p.Text(), wxString("Downloading meter ") << p.GetPos() - 1);
}

// A text set just after a repaint is shown later even when nothing steps or
// pumps the window meanwhile (a long wait for the controller's answer).
TEST(ProgressWnd, LateTextIsShownWithoutAnotherStep) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    FakeClock clock;
    CProgressWnd p(nullptr, "Pushing", true, clock);
    p.SetRange(0, 10);
    p.SetPos(5);
    p.SetText("Tarnwick is checking your entries...");
    auto* label = dynamic_cast<wxStaticText*>(p.Window()->FindWindow(11));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(p.BarValue(), 5);
    p.SetPos(10);
    p.SetText("Download complete.");
    EXPECT_NE(label->GetLabel(), "Download complete.");
    for (int i = 0; i < 500 && label->GetLabel() != "Download complete."; ++i) {
        wxMilliSleep(10);
        wxTheApp->Yield(true);
    }
    EXPECT_EQ(label->GetLabel(), "Download complete.");
    EXPECT_EQ(p.BarValue(), 10);
}

TEST(ProgressWnd, ModalPumpDropsCloseRequestsForOtherWindows) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    {
        CProgressWnd p(nullptr, "Push All", true, t.app->Context().GetClock());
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

TEST(ProgressWnd, DisplayFreeOperationsGetTheWindowThroughTheFactory) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto p = MakeProgress(t.app->Context().ProgressWindows(), "Reading totals");
    auto* wnd = dynamic_cast<CProgressWnd*>(p.get());
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(t.Frame().BusyFlag());
    p.reset();
    EXPECT_FALSE(t.Frame().BusyFlag());
}
