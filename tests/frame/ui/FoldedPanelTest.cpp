// The commands of ribbon panels that a narrow window folded, each run from
// its panel's popup with real clicks under a window manager, and every box
// and dialog they raise answered with a real key: the popup goes as soon as
// a box takes the focus, so nothing may belong to it. Run alone on the
// display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "RealInput.h"
#include "Screenshot.h"
#include "WindowManager.h"
#include "base/BusyCounter.h"
#include "base/ui/WxMessageBackend.h"
#include "document/ui/CFerrolynDoc.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/RibbonCommandBar.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "resources/RibbonLayout.h"
#include "sim/Simulator.h"

using namespace ferrolyn;

namespace {

wxRibbonPanel* PanelNamed(wxRibbonPage* page, const wxString& label) {
    for (wxWindow* child : page->GetChildren())
        if (auto* panel = dynamic_cast<wxRibbonPanel*>(child); panel && panel->GetLabel() == label) return panel;
    return nullptr;
}

RibbonCommandBar* BarWith(wxWindow* panel, int id) {
    for (wxWindow* w : panel->GetChildren())
        if (auto* bar = dynamic_cast<RibbonCommandBar*>(w); bar && bar->GetItemById(id)) return bar;
    return nullptr;
}

// The toolkit's tooltip window is on the screen.
bool TooltipShown() {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
        if (g_strcmp0(G_OBJECT_TYPE_NAME(l->data), "GtkTooltipWindow") == 0 && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            shown = true;
    g_list_free(windows);
    return shown;
}

// The window's rectangle on the screen with the manager's frame.
wxRect OnScreen(GtkWidget* widget) {
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gdk) return {};
    GdkRectangle r;
    gdk_window_get_frame_extents(gdk, &r);
    return {r.x, r.y, r.width, r.height};
}

// Waits while running the toolkit's own loop (inside a message box's run
// the framework's Yield does nothing).
void ToolkitWait(const std::function<bool()>& ready, int ms) {
    for (int waited = 0; waited < ms && !ready(); waited += 10) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        wxMilliSleep(10);
    }
}

// What a box or dialog looked like while it was up.
struct Seen {
    std::string command;
    std::string what;  // the box's text, or the dialog's title
    bool overMainWindow = false;
    bool centred = false;
    bool tooltip = false;
    bool answered = false;
    bool box = false;
};

// Answers every box and modal dialog that comes up, as the user would with
// the keyboard once it has the focus: Return for a box (Escape at a
// question about saving, which would otherwise ask for a file name), Escape
// for a dialog. File, print and page choosers are cancelled before they
// show: the toolkit's own windows, not the program's.
class Answerer : public wxModalDialogHook {
public:
    explicit Answerer(wxWindow& frame) : frame_(frame) {
        Register();
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        timer_.Start(50);
    }
    ~Answerer() override { Unregister(); }

    std::string command;
    std::vector<Seen> seen;
    std::vector<std::string> choosers;  // the commands that opened one, with its parent's title

    bool Up() const { return !open_.empty(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<wxFileDialogBase*>(dialog) || dynamic_cast<wxPrintDialogBase*>(dialog) ||
            dynamic_cast<wxPageSetupDialogBase*>(dialog)) {
            wxWindow* parent = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
            choosers.push_back(command + " over " + (parent ? parent->GetLabel().utf8_string() : "nothing"));
            if (dynamic_cast<wxFileDialogBase*>(dialog) && parent != &frame_)
                ADD_FAILURE() << command << ": a file chooser belongs to another window";
            return wxID_CANCEL;
        }
        open_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { std::erase(open_, dialog); }

private:
    void Tick() {
        if (busy_ || open_.empty()) return;
        wxDialog* dialog = open_.back();
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        GtkWidget* handle = dialog->GetHandle();
        if (!handle || !gtk_widget_get_visible(handle) || (!box && !dialog->IsModal())) return;
        if (answeredOnce_.count(dialog)) return;
        busy_ = true;
        answeredOnce_.insert(dialog);
        Seen s;
        s.command = command;
        s.what = box ? box->GetMessage().utf8_string() : dialog->GetTitle().utf8_string();
        s.box = box != nullptr;
        const unsigned long own = WindowManager::XidOf(handle);
        ToolkitWait([&] { return WindowManager::ActiveId() == own; }, 2000);
        ToolkitWait([] { return false; }, 150);
        s.overMainWindow = WindowManager::TransientFor(own) == WindowManager::XidOf(frame_.GetHandle());
        const wxRect r = OnScreen(handle), main = OnScreen(frame_.GetHandle());
        const wxPoint offset = (r.GetPosition() + r.GetSize() / 2) - (main.GetPosition() + main.GetSize() / 2);
        s.centred = std::abs(offset.x) <= 40 && std::abs(offset.y) <= 40;
        if (!s.centred)
            std::fprintf(stderr, "%s: \"%s\" at %d,%d %dx%d, main window at %d,%d %dx%d wx %d,%d parent %s\n", command.c_str(),
                         s.what.c_str(), r.x, r.y, r.width, r.height, main.x, main.y, main.width, main.height,
                         dialog->GetPosition().x, dialog->GetPosition().y,
                         dialog->GetParent() ? dialog->GetParent()->GetLabel().utf8_string().c_str() : "none");
        s.tooltip = TooltipShown();
        if (!s.centred || !s.overMainWindow || s.tooltip) SaveScreen("folded_panel_box", false);
        // A box's run ends only once this returns: its answer is seen as
        // the toolkit gives it.
        bool responded = false;
        if (box)
            g_signal_connect(handle, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer flag) {
                                 *static_cast<bool*>(flag) = true;
                             }), &responded);
        wxUIActionSimulator user;
        const bool saveQuestion = s.what.find("Save changes") != std::string::npos;
        user.Char(box && !saveQuestion ? WXK_RETURN : WXK_ESCAPE);
        wxWeakRef<wxDialog> watched(dialog);
        auto answered = [&] { return box ? responded : !watched || !dialog->IsModal(); };
        ToolkitWait(answered, 2000);
        s.answered = answered();
        if (box) g_signal_handlers_disconnect_matched(handle, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &responded);
        seen.push_back(s);
        busy_ = false;
    }

    wxWindow& frame_;
    wxTimer timer_;
    std::vector<wxDialog*> open_;
    std::set<wxDialog*> answeredOnce_;
    bool busy_ = false;
};

// The windows that are neither the main window nor a dialog (a print
// preview) are closed, as the user closes them.
void CloseOtherWindows(wxWindow& frame) {
    for (wxWindow* w : wxTopLevelWindows)
        if (w != &frame && w->IsShown() && !dynamic_cast<wxDialog*>(w) && !w->HasExtraStyle(wxWS_EX_TRANSIENT))
            w->Close(true);
}

}  // namespace

namespace {

// Runs every command of every panel of the page that folds in some window
// width, from the panel's popup; what came up is in answers.
struct FoldedRun {
    std::set<std::string> neverFolded;
};

void RunFoldedPage(FrameTestApp& t, CFerrolynDoc& doc, Answerer& answers, int pageIndex,
                   FoldedRun& run) {
    CMainFrame& f = t.Frame();
    wxWindow* docFrame = doc.GetFirstView()->GetFrame();
    wxUIActionSimulator user;
    const RibbonPageSpec& pageSpec = RibbonPages()[static_cast<size_t>(pageIndex)];
    for (const RibbonPanelSpec& spec : pageSpec.panels) {
        int width = 0;  // the widest window that folds the panel, once known
        for (const RibbonButtonSpec& button : spec.buttons) {
            const Command* command = FindCommand(button.id);
            const std::string name = std::string(spec.label) + " / " + (command ? command->caption : "?");
            SCOPED_TRACE(name);
            answers.command = name;
            // The document the commands act on is the active one, online.
            if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(docFrame)) child->Activate();
            if (doc.GetLinkState() < kLinkOnline) doc.Connect(false, false);
            f.Raise();
            f.GetRibbonBar()->SetActivePage(static_cast<size_t>(pageIndex));
            // The panel folded, and in sight (not scrolled away).
            wxRibbonPanel* panel = nullptr;
            auto foldedInSight = [&] {
                panel = PanelNamed(f.GetRibbonBar()->GetPage(static_cast<size_t>(pageIndex)),
                                   wxString::FromUTF8(spec.label));
                return panel && panel->IsMinimised() && panel->IsShownOnScreen() &&
                       f.GetRibbonBar()->GetScreenRect().Contains(panel->GetScreenRect());
            };
            bool folded = false;
            if (width > 0) {
                f.SetSize(20, 40, width, 700);
                folded = WaitUntil(foldedInSight, 1500);
            }
            for (int w = 1000; w >= 300 && !folded && width == 0; w -= 50) {
                f.SetSize(20, 40, w, 700);
                if ((folded = WaitUntil(foldedInSight, 400))) width = w;
            }
            if (!folded) {
                run.neverFolded.insert(spec.label);
                break;
            }
            WaitUntil([&] { return WindowManager::Active() == &f; }, 1000);
            // Onto the panel from the document area, as the user comes to it.
            user.MouseMove(f.GetClientWindow()->GetScreenRect().GetBottomRight() - wxPoint(40, 40));
            WaitUntil([] { return false; }, 150);
            ClickOn(user, panel);
            const bool opened = WaitUntil([&] {
                return panel->GetExpandedPanel() && panel->GetExpandedPanel()->IsShownOnScreen();
            });
            if (!opened) SaveScreen("folded_panel_not_opened");
            ASSERT_TRUE(opened) << "a click on the folded panel opened nothing";
            RibbonCommandBar* bar = BarWith(panel->GetExpandedPanel(), button.id);
            ASSERT_NE(bar, nullptr);
            if (!bar->DrawsEnabled(button.id).value_or(false)) {
                // A greyed button runs nothing: the popup is closed.
                user.Char(WXK_ESCAPE);
                WaitUntil([&] { return panel->GetExpandedPanel() == nullptr; }, 1000);
                continue;
            }
            // Long enough over the button for its tooltip to show.
            const wxRect r = bar->GetItemRect(button.id);
            user.MouseMove(bar->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
            WaitUntil([] { return false; }, 600);
            // A button with a list opens a menu, whose run holds the test
            // up until it closes: Escape closes it from a timer.
            bool menuShown = false;
            wxTimer closeMenu;
            closeMenu.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                GList* windows = gtk_window_list_toplevels();
                for (GList* l = windows; l; l = l->next)
                    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) && GTK_IS_BIN(l->data) &&
                        GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(l->data))))
                        menuShown = true;
                g_list_free(windows);
                wxUIActionSimulator keys;
                keys.Char(WXK_ESCAPE);
            });
            if (button.kind == RibbonButtonKind::Dropdown) closeMenu.StartOnce(500);
            user.MouseClick();
            // Until whatever the command opened has been answered and its
            // work is over.
            WaitUntil([] { return false; }, 400);
            WaitUntil([&] { return !answers.Up() && !BusyFlag(); }, 30000);
            WaitUntil([] { return false; }, 200);
            CloseOtherWindows(f);
            if (button.kind == RibbonButtonKind::Dropdown) {
                EXPECT_TRUE(menuShown) << "the button's list did not open";
                // Escape closed the list, back in the popup, as a submenu's
                // Escape goes back to its menu: a second one closes it.
                if (panel->GetExpandedPanel()) user.Char(WXK_ESCAPE);
            }
            WaitUntil([&] { return panel->GetExpandedPanel() == nullptr; }, 1000);
            EXPECT_EQ(panel->GetExpandedPanel(), nullptr) << "the popup is still open";
        }
    }
}

void ExpectAnsweredOverTheMainWindow(const Answerer& answers) {
    for (const Seen& s : answers.seen) {
        SCOPED_TRACE(s.command + ": \"" + s.what + "\"");
        EXPECT_TRUE(s.overMainWindow) << "it belongs to another window than the main window";
        // Where the window manager puts a dialog of the program's own is
        // its choice in the end; a box is the toolkit's and is centred.
        if (s.box) {
            EXPECT_TRUE(s.centred) << "it is not centred on the main window";
        }
        EXPECT_FALSE(s.tooltip) << "a tooltip is shown over it";
        EXPECT_TRUE(s.answered) << "the key did not answer it";
    }
}

// The program with writes confirmed by a question, and a configuration
// online with the simulated controller.
struct OnlineSetup {
    FrameTestApp t;
    std::unique_ptr<sim::Simulator> sim;
    CFerrolynDoc* doc = nullptr;
    bool Start(const std::string& address, uint32_t ip) {
        // No document dials out on its own.
        if (FILE* f = std::fopen(t.profile.c_str(), "w")) {
            std::fputs("[General]\nAutoConnect=0\nConfirmWrites=1\n", f);
            std::fclose(f);
        }
        if (!t.Start()) return false;
        sim::SimulatorOptions options;
        options.address = address;
        sim = std::make_unique<sim::Simulator>(options);
        sim->Start();
        doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
        if (!doc) return false;
        doc->Session().Document().SetIPAddress(ip);
        doc->Session().Document().FormatIPAddress();
        return doc->Connect(false, false) == kLinkOnline;
    }
};

}  // namespace

// The File page's panels, each folded, each command clicked in its popup:
// the boxes and dialogs they raise come up over the main window (a box
// centred on it), with no tooltip over them, and the program is still there
// once they are answered.
TEST(FoldedPanels, TheFilePagesCommandsRunFromTheirPopups) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    OnlineSetup o;
    ASSERT_TRUE(o.Start("127.0.63.21", 0x7F003F15u));
    WxMessageBackend boxes;
    ScopedMessageBackend shown(&boxes);
    Answerer answers(o.t.Frame());
    FoldedRun run;
    RunFoldedPage(o.t, *o.doc, answers, RIBBON_PAGE_FILE, run);
    for (const std::string& label : run.neverFolded) std::printf("never folds: %s\n", label.c_str());
    for (const std::string& c : answers.choosers) std::printf("chooser: %s\n", c.c_str());
    EXPECT_FALSE(answers.seen.empty());
    ExpectAnsweredOverTheMainWindow(answers);
}

// At the default width every panel of the Home page is whole, and a
// confirmed Push All writes to the controller. Folded, each command of each
// panel is clicked in its popup as above.
TEST(FoldedPanels, TheHomePagesCommandsRunFromTheirPopups) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    OnlineSetup o;
    ASSERT_TRUE(o.Start("127.0.63.22", 0x7F003F16u));
    CMainFrame& f = o.t.Frame();
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    WaitUntil([&] { return f.IsShownOnScreen(); }, 2000);
    WaitUntil([] { return false; }, 500);
    EXPECT_NEAR(f.GetClientSize().x, 1100, 4);
    for (const RibbonPanelSpec& spec : RibbonPages()[RIBBON_PAGE_HOME].panels) {
        wxRibbonPanel* panel = PanelNamed(f.GetRibbonBar()->GetPage(RIBBON_PAGE_HOME), wxString::FromUTF8(spec.label));
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->IsMinimised()) << spec.label << " is folded at the default width";
    }
    SaveScreenshot(*f.GetRibbonBar(), "home_page_at_default_width");

    WxMessageBackend boxes;
    ScopedMessageBackend shown(&boxes);
    Answerer answers(f);
    // Push All in its whole panel: the question comes up over the main
    // window, and Yes pushes.
    answers.command = "Push All at the default width";
    wxRibbonPanel* transfer = PanelNamed(f.GetRibbonBar()->GetPage(RIBBON_PAGE_HOME),
                                         "Import/Export configurations to/from the Tarnwick");
    ASSERT_NE(transfer, nullptr);
    RibbonCommandBar* bar = BarWith(transfer, ID_DUMPALL);
    ASSERT_NE(bar, nullptr);
    o.sim->Controller().ClearTranscript();
    wxUIActionSimulator user;
    const wxRect r = bar->GetItemRect(ID_DUMPALL);
    user.MouseMove(bar->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
    WaitUntil([] { return false; }, 600);
    user.MouseClick();
    WaitUntil([] { return false; }, 400);
    WaitUntil([&] { return !answers.Up() && !BusyFlag(); }, 30000);
    ASSERT_FALSE(answers.seen.empty()) << "Push All asked nothing";
    EXPECT_EQ(answers.seen.front().what, "You are currently online; are you sure you want to modify the device?");
    bool pushed = false;
    for (const auto& entry : o.sim->Controller().Frames(sim::Direction::In))
        if (entry.bytes.find("DC ") != std::string::npos) pushed = true;
    EXPECT_TRUE(pushed) << "the confirmed Push All wrote nothing";

    FoldedRun run;
    RunFoldedPage(o.t, *o.doc, answers, RIBBON_PAGE_HOME, run);
    for (const std::string& label : run.neverFolded) std::printf("never folds: %s\n", label.c_str());
    EXPECT_FALSE(answers.seen.empty());
    ExpectAnsweredOverTheMainWindow(answers);
}
