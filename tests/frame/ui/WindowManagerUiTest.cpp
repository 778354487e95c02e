// Windows under a window manager, as a user has one: it raises and focuses
// what a click lands on. Real clicks and keys through the display server;
// run alone on the display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/uiaction.h>

#include "BuiltTemplate.h"
#include "FrameTestApp.h"
#include "RealInput.h"
#include "Screenshot.h"
#include "WindowManager.h"
#include "reports/DataItemChoice.h"
#include "reports/ReportLayout.h"
#include "reports/ui/CReportItemDlg.h"
#include "resources/CommandIds.h"
#include "base/ui/CFindDialog.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/RibbonCommandBar.h"
#include "base/ui/WxMessageBackend.h"
#include "translations/ui/CTextEditDlg.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"

using namespace ferrolyn;

namespace {

CTransView* NewTranslationView(FrameTestApp& t) {
    if (!t.Frame().DispatchCommand(ID_NEW_TRANSLATION)) return nullptr;
    t.Pump();
    auto* doc = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    return doc ? dynamic_cast<CTransView*>(doc->GetFirstView()) : nullptr;
}

// The Home page's panel that holds a command's button.
wxRibbonPanel* PanelOf(CMainFrame& frame, int id) {
    wxRibbonPage* home = frame.GetRibbonBar()->GetPage(RIBBON_PAGE_HOME);
    for (wxWindow* child : home->GetChildren()) {
        auto* panel = dynamic_cast<wxRibbonPanel*>(child);
        if (!panel) continue;
        for (wxWindow* w : panel->GetChildren())
            if (auto* bar = dynamic_cast<RibbonCommandBar*>(w); bar && bar->GetItemById(id)) return panel;
    }
    return nullptr;
}

// The panel's buttons are in the panel itself and drawn there.
bool ButtonsInPlace(wxRibbonPanel* panel, int id) {
    for (wxWindow* w : panel->GetChildren())
        if (auto* bar = dynamic_cast<RibbonCommandBar*>(w); bar && bar->GetItemById(id))
            return bar->IsShownOnScreen() && bar->GetSize().x > 0 && bar->GetSize().y > 0;
    return false;
}

}  // namespace

// Find, then a double-click opens the modal Edit Text dialog; a click on
// the find window beside it must not bring that window up over the dialog
// with live-looking buttons, while the keys go to the dialog hidden below.
TEST(WindowManagerUi, AWindowClickedBesideAModalDialogStaysDisabledAndUnderIt) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    t.Frame().SetSize(20, 40, 700, 600);
    CTransView* view = NewTranslationView(t);
    ASSERT_NE(view, nullptr);
    CTranslation* doc = view->GetDocument();
    doc->Entries().resize(3);
    doc->Entries()[0].english = "ARM DISPOSITION";
    doc->Entries()[0].user = "old";
    doc->UpdateAllViews();

    view->OnEditFind();
    CFindDialog* find = view->FindDialog();
    ASSERT_NE(find, nullptr);
    // At the screen's right edge, beside the dialog that will open centred
    // on the main window.
    find->Move(wxGetDisplaySize().x - find->GetSize().x - 10, 60);
    ASSERT_TRUE(WaitUntil([find] { return find->IsShownOnScreen(); }));
    find->SearchBox()->ChangeValue("ARM");
    find->PressFind();
    WaitUntil([] { return false; }, 300);

    bool findEnabled = true, findButtonEnabled = true;
    wxWindow *topmost = nullptr, *active = nullptr;
    std::string typed;
    CTextEditDlg* edit = nullptr;
    view->runEditDialog = [&](CTextEditDlg& dlg) {
        edit = &dlg;
        return RunModalWith(dlg, [&](wxUIActionSimulator& user) {
            WaitUntil([&] { return WindowManager::Active() == &dlg; }, 2000);
            // A button of the find window, plainly outside the dialog.
            ClickOn(user, find->FindNextButton());
            WaitUntil([] { return false; }, 600);
            findEnabled = find->IsEnabled();
            findButtonEnabled = find->FindButton()->IsEnabled();
            topmost = WindowManager::Topmost();
            active = WindowManager::Active();
            SaveScreen("find_over_modal");
            user.Text("QQ");
            WaitUntil([&] { return dlg.NewTextCtrl()->GetValue() == "QQ"; }, 1000);
            typed = dlg.NewTextCtrl()->GetValue().utf8_string();
            user.Char(WXK_RETURN);
            WaitUntil([&] { return !dlg.IsModal(); });
        });
    };
    ASSERT_TRUE(view->EditEntry(0));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(findEnabled);
    EXPECT_FALSE(findButtonEnabled);
    EXPECT_EQ(topmost, edit) << "the window on top is " << (topmost ? topmost->GetLabel() : wxString("none"));
    EXPECT_EQ(active, edit);
    // The keys reached the dialog the user sees, and the find window works
    // again once it has gone.
    EXPECT_EQ(typed, "QQ");
    EXPECT_EQ(doc->Entries()[0].user, "QQ");
    EXPECT_TRUE(WaitUntil([find] { return find->IsEnabled(); }));
    find->Close();
}

// A panel that collapsed in a narrow window opens its buttons in a popup:
// Escape closes it, and widening the window while it is open closes it and
// puts the buttons back in the panel, where the user sees them.
TEST(WindowManagerUi, ACollapsedPanelsPopupClosesOnEscapeAndOnResize) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    f.SetSize(20, 40, 1000, 600);
    wxRibbonPanel* panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        panel = PanelOf(f, ID_DOC_OPTIONS);
        return panel && panel->IsMinimised() && panel->IsShownOnScreen();
    }, 3000)) << "the tools panel did not collapse";
    f.Raise();
    WaitUntil([] { return false; }, 300);
    wxUIActionSimulator user;
    auto open = [&] {
        ClickOn(user, panel);
        return WaitUntil([&] { return panel->GetExpandedPanel() && panel->GetExpandedPanel()->IsShownOnScreen(); });
    };

    ASSERT_TRUE(open()) << "a click on the collapsed panel opened nothing";
    wxWindow* popup = wxGetTopLevelParent(panel->GetExpandedPanel());
    EXPECT_TRUE(ButtonsInPlace(panel->GetExpandedPanel(), ID_DOC_OPTIONS));
    user.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return panel->GetExpandedPanel() == nullptr; })) << "Escape left the popup open";
    WaitUntil([] { return false; }, 200);
    for (wxWindow* w : WindowManager::Stacking()) EXPECT_NE(w, popup) << "the popup is still mapped";

    ASSERT_TRUE(open());
    // Wide enough for the tools panel, as the user widens it.
    f.SetSize(20, 40, 1240, 760);
    EXPECT_TRUE(WaitUntil([&] { return panel->GetExpandedPanel() == nullptr && !panel->IsMinimised(); }, 3000));
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(ButtonsInPlace(panel, ID_DOC_OPTIONS)) << "the widened panel is drawn without its buttons";
    // No popup is left mapped as a window of its own.
    const std::vector<wxWindow*> mainOnly{&f};
    WaitUntil([&] { return WindowManager::Stacking() == mainOnly; }, 1000);
    EXPECT_EQ(WindowManager::Stacking(), mainOnly);
    SaveScreenshot(*f.GetRibbonBar(), "widened_ribbon");
}

namespace {

// The toolkit's keyboard focus in the dialog is in the field (a choice takes
// it with a button of its own).
bool HoldsTheFocus(wxDialog& dialog, wxWindow* field) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle()));
    GtkWidget* own = field->GetHandle();
    return focus && (focus == own || gtk_widget_is_ancestor(focus, own));
}

}  // namespace

// A dialog opened from another dialog's button (Advanced... in Edit Report
// Item) opens on its first field too; once Escape has closed it, Escape
// cancels the dialog below, as the user presses it.
TEST(WindowManagerUi, ADialogOpenedFromADialogOpensOnItsFirstFieldAndEscapeThenCancelsTheOneBelow) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice items = DataItemChoice::Build(dict, kEditorMaskReports);
    ReportLayout layout;
    ReportItemFields textItem;
    textItem.caption = "TOTAL";
    CReportItemDlg edit(&t.Frame(), items, dict, layout, nullptr, textItem);
    bool advancedOnFirstField = false;
    wxString advancedFocus = "nothing";
    bool advancedRan = false;
    bool advancedClosedByEscape = false;
    edit.runAdvancedDialog = [&](CReportItemAdvancedDlg& dlg) {
        advancedRan = true;
        return RunModalWith(dlg, [&](wxUIActionSimulator& user) {
            // Where the toolkit draws the focus, not where it was asked for.
            advancedOnFirstField = WaitUntil([&] { return HoldsTheFocus(dlg, dlg.ConditionCtrl()); }, 1500);
            if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dlg.GetHandle())))
                advancedFocus = G_OBJECT_TYPE_NAME(focus);
            user.Char(WXK_ESCAPE);
            advancedClosedByEscape = WaitUntil([&] { return !dlg.IsModal(); }, 1500);
        });
    };
    bool editClosedByEscape = false;
    const int answer = RunModalWith(edit, [&](wxUIActionSimulator& user) {
        WaitUntil([&] { return WindowManager::Active() == &edit; }, 2000);
        wxWindow* advanced = edit.FindWindow(1011);
        ASSERT_NE(advanced, nullptr);
        // Tabbed to and pressed with the space bar.
        advanced->SetFocus();
        WaitUntil([&] { return HoldsTheFocus(edit, advanced); }, 1000);
        user.Char(WXK_SPACE);
        WaitUntil([&] { return advancedClosedByEscape; }, 3000);
        WaitUntil([] { return false; }, 300);
        user.Char(WXK_ESCAPE);
        editClosedByEscape = WaitUntil([&] { return !edit.IsModal(); }, 1500);
    });
    ASSERT_TRUE(advancedRan) << "Advanced... opened nothing";
    EXPECT_TRUE(advancedOnFirstField) << "the focus is on " << advancedFocus;
    EXPECT_TRUE(advancedClosedByEscape);
    EXPECT_TRUE(editClosedByEscape) << "Escape left Edit Report Item open";
    EXPECT_EQ(answer, wxID_CANCEL);
}

namespace {

// The lines of the toolkit, its libraries and the drawing library among what
// was written on stderr: a bug report, a critical or a warning.
std::vector<std::string> ToolkitComplaints(const std::string& written) {
    std::vector<std::string> found;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        for (const char* mark : {"BUG", "CRITICAL", "WARNING", "pixman"})
            if (line.find(mark) != std::string::npos) {
                found.push_back(line);
                break;
            }
    return found;
}

// The main window as the window manager has it on the screen.
wxSize ScreenSize(wxWindow& window) {
    GdkWindow* gdk = gtk_widget_get_window(window.GetHandle());
    return gdk ? wxSize(gdk_window_get_width(gdk), gdk_window_get_height(gdk)) : wxSize();
}

}  // namespace

// The window manager first sizes the main window to a few pixels, the user
// drags it narrower than its status panes, maximises and restores it: the
// ribbon and the status bar are drawn every time with no complaint of the
// toolkit or the drawing library, and the first status pane keeps its text.
TEST(WindowManagerUi, TheMainWindowDrawsWithoutToolkitComplaintsAtStartWhenNarrowedAndRestored) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    testing::internal::CaptureStderr();
    bool started = false;
    wxSize narrowed, statusPane, restored;
    bool maximised = false;
    {
        FrameTestApp t;
        started = StartOffline(t);
        if (started) {
            CMainFrame& f = t.Frame();
            // A document's status text at once, as a file named on the
            // command line has it.
            NewTranslationView(t);
            WaitUntil([&] { return f.IsShownOnScreen(); }, 2000);
            WaitUntil([] { return false; }, 500);
            // Narrower than the fixed panes, through the window manager as
            // the user's drag is.
            gdk_window_resize(gtk_widget_get_window(f.GetHandle()), 40, 30);
            WaitUntil([] { return false; }, 800);
            narrowed = ScreenSize(f);
            NewTranslationView(t);
            WaitUntil([] { return false; }, 300);
            wxRect pane;
            if (f.GetStatusBar()->GetFieldRect(0, pane)) statusPane = pane.GetSize();
            SaveScreen("narrowed_main_window");
            f.Maximize(true);
            maximised = WaitUntil([&] { return f.IsMaximized(); }, 2000);
            WaitUntil([] { return false; }, 300);
            f.Maximize(false);
            WaitUntil([&] { return !f.IsMaximized(); }, 2000);
            WaitUntil([] { return false; }, 500);
            f.SetStatusText(wxString("restored"), 0);
            restored = ScreenSize(f);
            SaveScreen("restored_main_window");
        }
    }
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << written;
    EXPECT_EQ(ToolkitComplaints(written), std::vector<std::string>{}) << written;
    EXPECT_TRUE(maximised);
    // The window stayed wide enough for the first pane beside the fixed ones.
    EXPECT_GT(narrowed.x, 300);
    EXPECT_GT(statusPane.x, 40);
    EXPECT_GT(restored.x, 300);
}

namespace {

// The darkest grey on the screen within the window as it is drawn now: the
// ink of its texts and icons.
int DarkestInk(wxWindow& window) {
    const wxRect area = window.GetScreenRect();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width,
                                                 area.height);
    if (!shot) return -1;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int darkest = 255;
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3);
        }
    g_object_unref(shot);
    return darkest;
}

}  // namespace

// The ribbon and the document windows draw themselves, so the toolkit's
// disabled look never reached them: under a modal dialog they looked as
// usable as ever. They are drawn faded while it is up, and as before after.
TEST(WindowManagerUi, TheWindowsUnderAModalDialogAreDrawnInactiveWhileItIsUp) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    f.SetSize(20, 40, 1000, 600);
    ASSERT_NE(NewTranslationView(t), nullptr);
    WaitUntil([] { return false; }, 500);
    wxWindow& ribbon = *f.GetRibbonBar();
    wxWindow& documents = *f.GetClientWindow();
    const int ribbonBefore = DarkestInk(ribbon), documentsBefore = DarkestInk(documents);

    // Below the ribbon at the window's right edge, clear of what is measured
    // in the ribbon.
    wxDialog dialog(&f, wxID_ANY, "Modal", wxDefaultPosition, wxSize(220, 120));
    dialog.Move(f.GetScreenRect().GetRight() - 240, f.GetScreenRect().GetBottom() - 160);
    int ribbonDuring = 0, documentsDuring = 0;
    RunModalWith(dialog, [&](wxUIActionSimulator&) {
        WaitUntil([&] { return WindowManager::Active() == &dialog; }, 2000);
        WaitUntil([] { return false; }, 400);
        ribbonDuring = DarkestInk(ribbon);
        documentsDuring = DarkestInk(documents);
        SaveScreen("inactive_under_modal");
        dialog.EndModal(wxID_OK);
    });
    WaitUntil([] { return false; }, 400);

    // Black texts and icons before: plainly grey while the dialog is up.
    EXPECT_LT(ribbonBefore, 60);
    EXPECT_LT(documentsBefore, 60);
    EXPECT_GT(ribbonDuring, ribbonBefore + 60);
    EXPECT_GT(documentsDuring, documentsBefore + 60);
    EXPECT_EQ(DarkestInk(ribbon), ribbonBefore);
    EXPECT_EQ(DarkestInk(documents), documentsBefore);
}

namespace {

// Waits as WaitUntil does, running the toolkit's own loop: inside a message
// box's run no loop of the framework is active, and its Yield does nothing.
bool ToolkitWait(const std::function<bool()>& ready, int ms) {
    for (int waited = 0; waited < ms && !ready(); waited += 10) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        wxMilliSleep(10);
    }
    return ready();
}

// The window the manager stacks on top, or none.
unsigned long TopmostId() {
    const std::vector<unsigned long> stacking = WindowManager::StackingIds();
    return stacking.empty() ? 0 : stacking.back();
}

// The message boxes the program opens, as the toolkit shows them: the box
// of the innermost run, null when none is up.
class MessageBoxWatch : public wxModalDialogHook {
public:
    MessageBoxWatch() { Register(); }
    ~MessageBoxWatch() override { Unregister(); }
    // The box's own window while it is on the screen, or null.
    GtkWidget* Shown() const {
        GtkWidget* handle = box_ ? box_->GetHandle() : nullptr;
        return handle && gtk_widget_get_visible(handle) ? handle : nullptr;
    }
    unsigned long Xid() const { return Shown() ? WindowManager::XidOf(Shown()) : 0; }
    // Answers the box as its default button would (again, if the keys
    // did: its run ends only once the test's act has returned).
    void Dismiss() const {
        if (GtkWidget* handle = Shown()) gtk_dialog_response(GTK_DIALOG(handle), GTK_RESPONSE_OK);
    }

protected:
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<wxMessageDialogBase*>(dialog)) box_ = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog == box_) box_ = nullptr;
    }

private:
    wxDialog* box_ = nullptr;
};

// Runs act once inside the modal run of the message box that comes up
// next (the program's own nested run), then ends the box if act left it up.
class WhenABoxIsUp {
public:
    WhenABoxIsUp(MessageBoxWatch& watch, std::function<void(wxUIActionSimulator&)> act) : watch_(watch), act_(std::move(act)) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (ran_ || !watch_.Shown()) return;
            ran_ = true;
            timer_.Stop();
            wxUIActionSimulator user;
            act_(user);
            watch_.Dismiss();
        });
        timer_.Start(30);
    }
    bool Ran() const { return ran_; }

private:
    MessageBoxWatch& watch_;
    std::function<void(wxUIActionSimulator&)> act_;
    wxTimer timer_;
    bool ran_ = false;
};

// The translation window of a new document with a find window open at the
// screen's right edge, clear of the main window.
struct FindBeside {
    CTransView* view = nullptr;
    CFindDialog* find = nullptr;
    bool Open(FrameTestApp& t) {
        t.Frame().SetSize(20, 40, 700, 600);
        view = NewTranslationView(t);
        if (!view) return false;
        CTranslation* doc = view->GetDocument();
        doc->Entries().resize(3);
        doc->Entries()[0].english = "ARM DISPOSITION";
        doc->UpdateAllViews();
        view->OnEditFind();
        find = view->FindDialog();
        if (!find) return false;
        find->Move(wxGetDisplaySize().x - find->GetSize().x - 10, 200);
        if (!WaitUntil([this] { return find->IsShownOnScreen(); })) return false;
        WaitUntil([] { return false; }, 300);
        return true;
    }
};

}  // namespace

// "Text Not Found" opens over the find window, where Find was pressed: while
// it is up the other windows are disabled and drawn faded, and it is
// transient for the find window, so a click there leaves it on top by the
// window manager's own stacking (the program's event loop is not even
// running when that is looked at). Return then answers it.
TEST(WindowManagerUi, AMessageBoxDisablesTheOthersAndStaysOverTheWindowThatOpenedIt) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    WxMessageBackend boxes;
    ScopedMessageBackend shown(&boxes);
    MessageBoxWatch watch;
    FindBeside f;
    ASSERT_TRUE(f.Open(t));
    wxWindow& ribbon = *t.Frame().GetRibbonBar();
    const int ribbonBefore = DarkestInk(ribbon);
    const unsigned long findId = WindowManager::XidOf(f.find->GetHandle());

    bool findEnabled = true, frameEnabled = true, closedByReturn = false;
    int ribbonDuring = 0;
    unsigned long boxId = 0, transientFor = 0, topmost = 0;
    WhenABoxIsUp during(watch, [&](wxUIActionSimulator& user) {
        boxId = watch.Xid();
        ToolkitWait([&] { return WindowManager::ActiveId() == boxId; }, 2000);
        ToolkitWait([] { return false; }, 400);
        findEnabled = f.find->IsEnabled();
        frameEnabled = t.Frame().IsEnabled();
        ribbonDuring = DarkestInk(ribbon);
        transientFor = WindowManager::TransientFor(boxId);
        // On the find window's search box, away from the box over its middle.
        const wxRect box = f.find->SearchBox()->GetScreenRect();
        WindowManager::ClickUnpumped(box.x + 8, box.y + box.height / 2);
        // The manager has dealt with the click (raised what it raises)
        // once it has moved the keys to the find window.
        for (int waited = 0; waited < 3000 && WindowManager::ActiveId() == boxId; waited += 10) wxMilliSleep(10);
        topmost = TopmostId();
        SaveScreen("message_box_over_find");
        // The click made the find window the active one for a moment:
        // once the program has seen that, the box has the keys again.
        ToolkitWait([&] { return WindowManager::ActiveId() == boxId; }, 1000);
        ToolkitWait([] { return false; }, 200);
        // The box's run ends once this returns; its answer comes at once.
        bool answered = false;
        g_signal_connect(watch.Shown(), "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer flag) {
                             *static_cast<bool*>(flag) = true;
                         }), &answered);
        user.Char(WXK_RETURN);
        closedByReturn = ToolkitWait([&] { return answered; }, 1500);
    });
    wxUIActionSimulator user;
    ClickOn(user, f.find->SearchBox());
    ASSERT_TRUE(WaitUntil([&] { return WindowManager::Active() == f.find; }, 2000));
    f.find->SearchBox()->SetValue("ZZZ");
    // Find, and its request carried out here rather than inside a pump of
    // the test's, whose run would hold back the box's events.
    f.find->PressFind();
    wxTheApp->ProcessPendingEvents();
    ASSERT_TRUE(during.Ran()) << "no message box came up";
    EXPECT_FALSE(findEnabled);
    EXPECT_FALSE(frameEnabled);
    EXPECT_GT(ribbonDuring, ribbonBefore + 60) << "the ribbon is not drawn faded under the box";
    EXPECT_EQ(transientFor, findId) << "the box belongs to another window than the find window";
    EXPECT_EQ(topmost, boxId) << "a click on the find window put the box under it";
    EXPECT_TRUE(closedByReturn) << "Return did not reach the box";
    EXPECT_TRUE(WaitUntil([&] { return f.find->IsEnabled() && t.Frame().IsEnabled(); }));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(DarkestInk(ribbon), ribbonBefore);
    f.find->Close();
}

// A box opened from the main window belongs to it, not to the find window
// that was opened later: a click on the find window brings that window up
// over the box, and the program puts the box back on top, where the keys
// go.
TEST(WindowManagerUi, AMessageBoxComesBackOverAnotherWindowTheUserClicks) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    WxMessageBackend boxes;
    ScopedMessageBackend shown(&boxes);
    MessageBoxWatch watch;
    FindBeside f;
    ASSERT_TRUE(f.Open(t));
    wxUIActionSimulator user;
    // The user works in the main window again.
    ClickOn(user, f.view->GetFrame());
    ASSERT_TRUE(WaitUntil([&] { return WindowManager::Active() == &t.Frame(); }, 2000));
    const unsigned long frameId = WindowManager::XidOf(t.Frame().GetHandle());

    bool findEnabled = true;
    unsigned long boxId = 0, transientFor = 0, topmost = 0, active = 0;
    WhenABoxIsUp during(watch, [&](wxUIActionSimulator& user) {
        boxId = watch.Xid();
        ToolkitWait([&] { return WindowManager::ActiveId() == boxId; }, 2000);
        ToolkitWait([] { return false; }, 300);
        transientFor = WindowManager::TransientFor(boxId);
        findEnabled = f.find->IsEnabled();
        // The click has arrived once the find window came up or took the
        // keys, which the program may undo before a look at the manager
        // sees it: the toolkit's own word that the window had the keys
        // counts as well.
        bool clicked = false;
        const gulong focused = g_signal_connect(f.find->GetHandle(), "focus-in-event",
                                                G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer flag) -> gboolean {
                                                    *static_cast<bool*>(flag) = true;
                                                    return FALSE;
                                                }), &clicked);
        ClickOn(user, f.find->FindNextButton());
        ToolkitWait([&] {
            clicked = clicked || TopmostId() != boxId || WindowManager::ActiveId() != boxId;
            return clicked && TopmostId() == boxId && WindowManager::ActiveId() == boxId;
        }, 3000);
        g_signal_handler_disconnect(f.find->GetHandle(), focused);
        topmost = TopmostId();
        active = WindowManager::ActiveId();
        SaveScreen("message_box_back_over_find");
    });
    ShowMessage("Communications address cannot be 0");
    ASSERT_TRUE(during.Ran()) << "no message box came up";
    EXPECT_EQ(transientFor, frameId) << "the box belongs to another window than the main window";
    EXPECT_FALSE(findEnabled);
    EXPECT_EQ(topmost, boxId) << "the find window stayed over the box";
    EXPECT_EQ(active, boxId);
    f.find->Close();
}

// Typing into the find window works after a modal dialog as before it:
// the user comes back to it with a click on its title bar and types.
TEST(WindowManagerUi, TheFindWindowTakesTypingAgainAfterAModalDialog) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    FindBeside f;
    ASSERT_TRUE(f.Open(t));
    wxUIActionSimulator user;
    ClickOn(user, f.find->SearchBox());
    user.Text("AB");
    ASSERT_TRUE(WaitUntil([&] { return f.find->SearchBox()->GetValue() == "AB"; }, 1500));

    ClickOn(user, f.view->GetFrame());
    wxDialog dialog(&t.Frame(), wxID_ANY, "Modal", wxDefaultPosition, wxSize(220, 120));
    RunModalWith(dialog, [&](wxUIActionSimulator&) {
        WaitUntil([&] { return WindowManager::Active() == &dialog; }, 2000);
        WaitUntil([] { return false; }, 300);
        dialog.EndModal(wxID_OK);
    });
    WaitUntil([] { return false; }, 300);

    // Its title bar, above the top of its client area.
    const wxPoint title = f.find->ClientToScreen(wxPoint(f.find->GetClientSize().x / 2, 0)) - wxPoint(0, 10);
    user.MouseMove(title);
    user.MouseClick();
    WaitUntil([&] { return WindowManager::Active() == f.find; }, 2000);
    WaitUntil([] { return false; }, 200);
    user.Text("CD");
    // What the field held may be selected on its return, and replaced.
    WaitUntil([&] { return f.find->SearchBox()->GetValue().EndsWith("CD"); }, 1500);
    SaveScreen("find_typed_after_modal");
    EXPECT_TRUE(f.find->SearchBox()->GetValue().EndsWith("CD"))
        << "the field holds \"" << f.find->SearchBox()->GetValue() << "\"";
    f.find->Close();
}

namespace {

// Counts the file choosers the program opens and answers each with Cancel
// before it shows.
class ChooserWatch : public wxModalDialogHook {
public:
    ChooserWatch() { Register(); }
    ~ChooserWatch() override { Unregister(); }
    int opened = 0;

protected:
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<wxFileDialogBase*>(dialog)) return wxID_NONE;
        ++opened;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

// A panel that collapsed in a narrow window is used through its popup:
// once a button's dialog has gone, and while the popup stays open after a
// click on a greyed button, the main window's shortcuts work (Ctrl+O opens
// the file chooser).
TEST(WindowManagerUi, ShortcutsWorkAfterAButtonOfACollapsedPanelWasClicked) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    ASSERT_NE(NewTranslationView(t), nullptr);
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    f.Raise();
    WaitUntil([] { return false; }, 500);
    ChooserWatch choosers;
    wxUIActionSimulator user;
    user.Char('O', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return choosers.opened == 1; }, 1500)) << "Ctrl+O opened no chooser to begin with";

    struct Case {
        const char* name;
        int width;  // narrow enough for the button's panel to collapse
        int button;
        bool opensDialog;
    } cases[] = {
        {"General Options, closed with Escape", 1000, ID_GENERAL_OPTS, true},
        {"Clear, greyed", 600, ID_EDIT_CLEAR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.SetSize(20, 40, c.width, 600);
        const int before = choosers.opened;
        wxRibbonPanel* panel = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            panel = PanelOf(f, c.button);
            return panel && panel->IsMinimised() && panel->IsShownOnScreen();
        }, 3000)) << "the panel did not collapse";
        ClickOn(user, panel);
        ASSERT_TRUE(WaitUntil([&] { return panel->GetExpandedPanel() && panel->GetExpandedPanel()->IsShownOnScreen(); }));
        RibbonCommandBar* bar = nullptr;
        for (wxWindow* w : panel->GetExpandedPanel()->GetChildren())
            if (auto* b = dynamic_cast<RibbonCommandBar*>(w); b && b->GetItemById(c.button)) bar = b;
        ASSERT_NE(bar, nullptr);
        wxTimer closer;
        bool shown = false;
        closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dlg = dynamic_cast<wxDialog*>(w); dlg && dlg->IsModal()) {
                    shown = true;
                    WaitUntil([&] { return WindowManager::Active() == dlg; }, 2000);
                    wxUIActionSimulator keys;
                    keys.Char(WXK_ESCAPE);
                    return;
                }
            closer.StartOnce(50);
        });
        if (c.opensDialog) closer.StartOnce(50);
        const wxRect button = bar->GetItemRect(c.button);
        user.MouseMove(bar->ClientToScreen(button.GetPosition() + wxPoint(button.width / 2, button.height / 2)));
        WaitUntil([] { return false; }, 100);
        user.MouseClick();
        if (c.opensDialog) {
            ASSERT_TRUE(WaitUntil([&] { return shown; }, 3000)) << "the dialog did not open";
        }
        WaitUntil([] { return false; }, 500);
        SaveScreen("after_collapsed_panel_button");
        user.Char('O', wxMOD_CONTROL);
        EXPECT_TRUE(WaitUntil([&] { return choosers.opened == before + 1; }, 1500)) << "Ctrl+O is dead";
        EXPECT_TRUE(WaitUntil([&] { return panel->GetExpandedPanel() == nullptr; }, 1000)) << "the popup is still open";
    }
}
