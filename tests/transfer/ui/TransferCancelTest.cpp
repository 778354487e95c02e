// Cancel and Exit of the file-transfer dialog against a file server that
// says nothing, clicked on the screen as a user does: the clicks go through
// the display server, so these tests run alone, beside no other window.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "FrameTestApp.h"
#include "RealInput.h"
#include "TransferDialogSupport.h"
#include "WindowManager.h"
#include "base/Messages.h"

using namespace ferrolyn;
using test::NowMs;
using test::Request;
using test::Sent;
using test::SimServices;

namespace {

// A file server that accepts and then says nothing: no greeting, no reply
// to USER, or the closing reply held back after every byte has moved. The
// button reads Cancel from the moment Start is pressed; Cancel, and Exit
// while the session connects, end the transfer within a second of the
// click, or two while the library waits for a closing reply; left alone, it
// ends once the time-out has passed once, with the time-out's message.
TEST(FileTransferDialog, CancelAndExitEndAServerThatSaysNothing) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = test::StartFileServerAt("127.0.32.12");
    sim->SetProduct("event log", std::string(20000, 'e'));
    test::ScratchFolder folder;
    const std::string cards = folder.File("site.tw4ddb");
    std::ofstream(cards, std::ios::binary) << std::string(5000, 'c');
    const std::string image = folder.File("update.img");
    std::ofstream(image, std::ios::binary) << "image";
    const std::string timedOut = "File transfer connection timed out, please try again.";
    enum Click { None, CancelButton, ExitButton };
    constexpr TransferKind EventLog = TransferKind::EventLog, DriverDatabase = TransferKind::DriverDatabase,
                           Firmware = TransferKind::Firmware;
    constexpr TransferDirection Pull = TransferDirection::Pull, Push = TransferDirection::Push;
    struct Case {
        const char* name;
        TransferKind kind;
        TransferDirection direction;
        std::function<void()> arrange;
        const char* waitsAfter;  // the command after which the server says nothing; null: the connect
        Click click;
        std::vector<std::string> messages;
        int64_t withinMs;
    } cases[] = {
        {"no greeting, a pull, Cancel", EventLog, Pull, [&] { sim->FileStore().SetNoGreeting(true); }, nullptr, CancelButton,
         {"Request Cancelled."}, 1000},
        {"no greeting, a pull, Exit", EventLog, Pull, [&] { sim->FileStore().SetNoGreeting(true); }, nullptr, ExitButton, {},
         1000},
        {"no greeting, an upload, Cancel", DriverDatabase, Push, [&] { sim->FileStore().SetNoGreeting(true); }, nullptr, CancelButton,
         {}, 1000},
        {"no greeting, a firmware update, Exit", Firmware, Push, [&] { sim->FileStore().SetNoGreeting(true); }, nullptr,
         ExitButton, {}, 1000},
        {"a download's closing reply held back, Cancel", EventLog, Pull,
         [&] { sim->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Hold, "RETR event_log.txt")); },
         "RETR event_log.txt", CancelButton, {}, 2000},
        {"an upload's closing reply held back, Cancel", DriverDatabase, Push,
         [&] { sim->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Hold, "STOR newddb.tw4ddb.tmp")); },
         "STOR newddb.tw4ddb.tmp", CancelButton, {}, 2000},
        {"no greeting, left alone", EventLog, Pull, [&] { sim->FileStore().SetNoGreeting(true); }, nullptr, None, {timedOut},
         2000 + 1500},
        {"no reply to USER, left alone", DriverDatabase, Push,
         [&] { sim->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "USER*")); }, "USER", None,
         {timedOut}, 2000 + 1500},
        {"a download's closing reply held back, left alone", EventLog, Pull,
         [&] { sim->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Hold, "RETR event_log.txt")); },
         "RETR event_log.txt", None, {timedOut}, 2000 + 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.messages.Clear();
        sim->Controller().ClearTranscript();
        sim->FileStore().ClearFaults();
        sim->FileStore().SetNoGreeting(false);
        c.arrange();
        TransferServices services = SimServices(t.app->Context().GetClock());
        services.ftpTimeoutSeconds = c.click == None ? 2 : 20;
        const bool pull = c.direction == Pull;
        const std::string path = folder.File("events.txt");
        CFileTransferDlg dlg(&t.Frame(),
                             Request(c.kind, c.direction, c.kind == DriverDatabase ? cards : std::string(), "127.0.32.12"),
                             services);
        dlg.Show();
        if (pull) dlg.PathCtrl()->ChangeValue(path);
        if (c.kind == Firmware) dlg.PathCtrl()->ChangeValue(image);

        int64_t waitingSince = -1, clickedAt = -1;
        std::string label;
        bool exitEnabled = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (waitingSince < 0 && (!c.waitsAfter || Sent(*sim, c.waitsAfter))) waitingSince = NowMs();
            if (c.click == None || clickedAt >= 0 || waitingSince < 0 || NowMs() - waitingSince < 300) return;
            label = dlg.StartButton()->GetLabel().utf8_string();
            exitEnabled = dlg.ExitButton()->IsEnabled();
            wxButton* button = c.click == CancelButton ? dlg.StartButton() : dlg.ExitButton();
            if (!button->IsEnabled()) return;
            // A click on the screen: the window takes it at its next pump,
            // as it would a user's.
            clickedAt = NowMs();
            wxUIActionSimulator user;
            ClickOn(user, button);
        });
        watch.Start(20);
        dlg.Start();
        const int64_t ended = NowMs();
        watch.Stop();

        ASSERT_GE(waitingSince, 0) << "the server's silence was never reached";
        if (c.click != None) {
            EXPECT_EQ(label, "Cancel");
            if (!c.waitsAfter) {
                EXPECT_TRUE(exitEnabled);
            }
            ASSERT_GE(clickedAt, 0) << "the button was never enabled";
            EXPECT_LT(ended - clickedAt, c.withinMs);
        } else {
            EXPECT_LT(ended - waitingSince, c.withinMs);
        }
        EXPECT_EQ(t.messages.Texts(), c.messages);
        EXPECT_EQ(dlg.ErrorCode(), -1);
        EXPECT_FALSE(dlg.IsShown());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(sim->File("newddb.tw4ddb"));
    }
    sim->FileStore().SetNoGreeting(false);
}

}  // namespace

namespace {

// What the dialog's boxes said, and what Start read while each was up.
struct BoxesAndStart : MessageBackend {
    CFileTransferDlg* dialog = nullptr;
    std::vector<std::string> texts, startLabels;
    int Show(const MessageRequest& request) override {
        texts.push_back(request.text);
        startLabels.push_back(dialog ? dialog->StartButton()->GetLabel().utf8_string() : std::string());
        return IDOK;
    }
};

// The centre of a window on the screen.
wxPoint Centre(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
}

}  // namespace

// A double click on Start is one Start: the pull it began runs to its end
// rather than being cancelled by the second click, and Start does not read
// Cancel under the box that says the transfer is complete.
TEST(FileTransferDialog, ADoubleClickOnStartPullsOnce) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = test::StartFileServerAt("127.0.32.13");
    sim->SetProduct("event log", "1 Jan 2026 power up\r\n");
    test::ScratchFolder folder;
    const std::string path = folder.File("events.txt");
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull, {}, "127.0.32.13"),
                         SimServices(t.app->Context().GetClock()));
    dlg.PathCtrl()->SetValue(wxString::FromUTF8(path));
    BoxesAndStart boxes;
    boxes.dialog = &dlg;
    ScopedMessageBackend said(&boxes);
    // The clicks are sent from the dialog's own run, which then takes them
    // as it takes a user's.
    wxTimer click, bound;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const wxPoint at = Centre(dlg.StartButton());
        WindowManager::ClickUnpumped(at.x, at.y, 2);
    });
    bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dlg.IsModal() && !dlg.Working()) dlg.EndModal(wxID_ABORT);
    });
    click.StartOnce(500);
    bound.Start(20000);
    dlg.ShowModal();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"File transfer complete."});
    EXPECT_EQ(boxes.startLabels, std::vector<std::string>{"Start"});
    EXPECT_EQ(test::FileBytes(path), "1 Jan 2026 power up\r\n");
}

// After an upload of the user's choice the dialog stays for the next one,
// with Start greyed until a file is chosen: Escape still closes it.
TEST(FileTransferDialog, EscapeClosesTheDialogAfterAnUpload) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = test::StartFileServerAt("127.0.32.14");
    test::ScratchFolder folder;
    const std::string cards = folder.File("site.tw4ddb");
    std::ofstream(cards, std::ios::binary) << std::string(5000, 'c');
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::UserFile, TransferDirection::Push, {}, "127.0.32.14"),
                         SimServices(t.app->Context().GetClock()));
    dlg.PathCtrl()->SetValue(wxString::FromUTF8(cards));
    bool uploaded = false;
    wxTimer click, watch, bound;
    click.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ASSERT_TRUE(WaitUntil([&] { return WindowManager::Active() == &dlg; }, 2000));
        const wxPoint at = Centre(dlg.StartButton());
        WindowManager::ClickUnpumped(at.x, at.y);
        watch.Start(50);
    });
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (uploaded || dlg.Working() || !dlg.PathCtrl()->GetValue().empty()) return;
        uploaded = true;
        watch.Stop();
        wxUIActionSimulator user;
        user.Char(WXK_ESCAPE);
    });
    bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dlg.IsModal() && !dlg.Working()) dlg.EndModal(wxID_ABORT);
    });
    click.StartOnce(500);
    bound.Start(15000);
    const int answer = dlg.ShowModal();
    EXPECT_TRUE(uploaded) << "the upload did not end";
    EXPECT_TRUE(sim->File("newddb.tw4ddb").has_value());
    EXPECT_EQ(answer, wxID_CANCEL) << "Escape left the dialog open";
}

// While a pull runs Exit is greyed and Start reads Cancel: Escape presses
// that Cancel, and the pull ends within two seconds of the key, as it does
// after a click, leaving no file behind.
TEST(FileTransferDialog, EscapeCancelsARunningPull) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = test::StartFileServerAt("127.0.32.15");
    sim->SetProduct("event log", std::string(20000, 'e'));
    sim->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Hold, "RETR event_log.txt"));
    test::ScratchFolder folder;
    const std::string path = folder.File("events.txt");
    TransferServices services = SimServices(t.app->Context().GetClock());
    services.ftpTimeoutSeconds = 20;
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull, {}, "127.0.32.15"),
                         services);
    dlg.PathCtrl()->ChangeValue(wxString::FromUTF8(path));
    int64_t waitingSince = -1, pressedAt = -1, endedAt = -1;
    std::string label;
    bool exitEnabled = true;
    wxTimer start, watch, bound;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        WaitUntil([&] { return WindowManager::Active() == &dlg; }, 2000);
        watch.Start(20);
        dlg.Start();
        endedAt = NowMs();
    });
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (waitingSince < 0 && Sent(*sim, "RETR event_log.txt")) waitingSince = NowMs();
        if (pressedAt >= 0 || waitingSince < 0 || NowMs() - waitingSince < 300) return;
        label = dlg.StartButton()->GetLabel().utf8_string();
        exitEnabled = dlg.ExitButton()->IsEnabled();
        pressedAt = NowMs();
        wxUIActionSimulator user;
        user.Char(WXK_ESCAPE);
    });
    bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (dlg.IsModal() && !dlg.Working()) dlg.EndModal(wxID_ABORT);
    });
    start.StartOnce(300);
    bound.Start(30000);
    dlg.ShowModal();
    watch.Stop();
    ASSERT_GE(waitingSince, 0) << "the server's silence was never reached";
    ASSERT_GE(pressedAt, 0);
    EXPECT_EQ(label, "Cancel");
    EXPECT_FALSE(exitEnabled);
    EXPECT_LT(endedAt - pressedAt, 2000) << "Escape did not cancel the pull";
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_FALSE(std::filesystem::exists(path));
}
