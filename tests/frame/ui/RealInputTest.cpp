// Dialogs under real keys and clicks, which go through the display server as
// a user's do: a modal window holds back what does not belong to it, and the
// focus decides where typing lands. Run alone: real input on a shared
// display would reach whatever window another test has up.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "BuiltTemplate.h"
#include "FrameTestApp.h"
#include "RealInput.h"
#include "driverdb/HidCardData.h"
#include "driverdb/ui/CDriverDBEditDlg.h"
#include "driverdb/ui/CHIDFormatDlg.h"
#include "link/PortEnumerator.h"
#include "link/ui/CTarnOptions.h"
#include "platform/Profile.h"
#include "reports/ReportLayout.h"
#include "reports/ui/CReportItemDlg.h"
#include "transfer/ui/CFileDownloadDlg.h"
#include "transfer/ui/CFileTransferDlg.h"
#include "equations/EquationSet.h"
#include "equations/ui/CEquationDlg.h"
#include "reports/DataItemChoice.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "base/ui/CFindDialog.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CGeneralSettingsDlg.h"
#include "frame/ui/RibbonCommandBar.h"
#include "resources/CommandIds.h"
#include "translations/ui/CTextEditDlg.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"

using namespace ferrolyn;

// The data-item dialog is modal; its Search opens the find window over it.
// What the user types and clicks there must reach the find window, through
// the display server as real keys do.
TEST(RealInput, TheFindWindowTakesTypingAndClicksOverAModalDialog) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice choice = DataItemChoice::Build(dict, kEditorMaskReports);
    CReportParamBrowseDlg browse(&t.Frame(), choice, dict, nullptr, 1, 1, false);
    std::string typed;
    bool found = false;
    wxTimer inside;
    inside.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CFindDialog* find = browse.FindDialog();
        if (find && WaitUntil([find] { return find->IsShownOnScreen(); })) {
            wxUIActionSimulator user;
            // Into the text field, then the text, then Find.
            ClickOn(user, find->SearchBox());
            user.Text("meter");
            WaitUntil([find] { return find->SearchBox()->GetValue() == "meter"; });
            typed = find->SearchBox()->GetValue().utf8_string();
            ClickOn(user, find->FindButton());
            found = WaitUntil([&] { return browse.LastFound().IsOk(); });
        }
        if (find) find->Close();
    });
    RunModalWith(browse, [&](wxUIActionSimulator&) {
        // Search, as its button does; the timer acts inside the run it starts.
        inside.StartOnce(50);
        browse.OnSearch();
    });
    EXPECT_EQ(typed, "meter");
    EXPECT_TRUE(found);
}

// The edit dialog opens on the new text: what the user types there, spaces
// and all, replaces the translation, and Enter takes it.
TEST(RealInput, TheTranslationEditDialogTakesTheTypedText) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CTextEditDlg dlg(&t.Frame(), "ARM DISPOSITION", "old text", wxFont());
    bool focused = false;
    const int answer = RunModalWith(dlg, [&](wxUIActionSimulator& user) {
        focused = WaitUntil([&] { return wxWindow::FindFocus() == dlg.NewTextCtrl(); });
        if (!focused) return;
        user.Text("Disposition d'arm");
        WaitUntil([&] { return dlg.NewTextCtrl()->GetValue() == "Disposition d'arm"; });
        user.Char(WXK_RETURN);
        WaitUntil([&] { return !dlg.IsModal(); });
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(dlg.NewText(), "Disposition d'arm");
}

// Enter in the equation dialog's expression is OK, as in any dialog.
TEST(RealInput, EnterInTheEquationExpressionIsOK) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice items = DataItemChoice::Build(dict, kEditorMaskEquations);
    EquationSet set;
    CEquationDlg dlg(&t.Frame(), set, dict, items);
    CEquation line;
    line.index = 1;
    dlg.SetLine(line);
    std::string typed;
    const int answer = RunModalWith(dlg, [&](wxUIActionSimulator& user) {
        if (!WaitUntil([&] { return wxWindow::FindFocus() == dlg.ExpressionCtrl(); })) return;
        user.Text("1+2");
        WaitUntil([&] { return dlg.ExpressionCtrl()->GetValue() == "1+2"; });
        typed = dlg.ExpressionCtrl()->GetValue().utf8_string();
        user.Char(WXK_RETURN);
        WaitUntil([&] { return !dlg.IsModal(); });
    });
    EXPECT_EQ(typed, "1+2");
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_TRUE(t.messages.Texts().empty());
}

// A double click below a translation's rows edits nothing, yet counts as an
// edit of the document, as one on a row does.
TEST(RealInput, ADoubleClickBelowTheTranslationsRowsMarksItModified) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_TRANSLATION));
    t.Pump();
    auto* doc = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CTransView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    doc->Entries().resize(2);
    doc->UpdateAllViews();
    doc->Modify(false);
    t.Frame().Raise();
    WaitUntil([] { return false; }, 300);
    wxUIActionSimulator user;
    const wxRect list = view->List()->GetScreenRect();
    user.MouseMove(wxPoint(list.x + 80, list.GetBottom() - 40));
    user.MouseDblClick();
    EXPECT_TRUE(WaitUntil([doc] { return doc->IsModified(); }, 1500));
    EXPECT_EQ(doc->Entries()[0].user, "");
}

namespace {

// The dialog's own keyboard focus (kept by the toolkit whether or not the
// dialog is the active window) is in the field or a part of it.
bool ToolkitFocusIn(wxDialog& dialog, wxWindow* field) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.GetHandle()));
    return focus && (focus == field->GetHandle() || gtk_widget_is_ancestor(focus, field->GetHandle()));
}

}  // namespace

// Every dialog opens with the focus on its first field, and Enter in a
// field presses the default button (OK; Start in the file transfer),
// typed as the user types it.
TEST(RealInput, DialogsOpenOnTheirFirstFieldAndEnterPressesTheDefaultButton) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice items = DataItemChoice::Build(dict, kEditorMaskReports);
    ReportLayout layout;
    ReportItemFields textItem;
    textItem.caption = "TOTAL";
    MemoryProfile profile;
    // A machine without serial ports: the connection is the network.
    std::filesystem::create_directories(t.root + "/tty");
    PortEnumerator ports(profile, t.root + "/tty");
    CommOptions network;
    network.ipAddress = 0x7F000001u;
    TransferRequest pushFile;
    pushFile.kind = TransferKind::UserFile;
    pushFile.direction = TransferDirection::Push;
    pushFile.controllerAddress = "127.0.0.1";

    using Make = std::function<std::unique_ptr<wxDialog>()>;
    using Field = std::function<wxWindow*(wxDialog&)>;
    struct Case {
        const char* name;
        Make make;
        Field first;
        Field enterIn;          // where Enter is pressed; the first field when null
        int answer;             // how the dialog ends
        const char* message;    // what pressing the default button says, or null
        const char* typed = nullptr;  // typed there before Enter
    };
    auto item = [&] { return std::make_unique<CReportItemDlg>(&t.Frame(), items, dict, layout, nullptr, textItem); };
    auto itemKind = [](wxDialog& d) -> wxWindow* { return static_cast<CReportItemDlg&>(d).KindCtrl(); };
    auto itemValue = [](wxDialog& d) -> wxWindow* { return static_cast<CReportItemDlg&>(d).CaptionCtrl(); };
    auto itemColumn = [](wxDialog& d) -> wxWindow* { return static_cast<CReportItemDlg&>(d).ColumnCtrl(); };
    const Case cases[] = {
        {"Edit Report Item, Enter in Item Value", item, itemKind, itemValue, wxID_OK, nullptr},
        {"Edit Report Item, Enter in Column", item, itemKind, itemColumn, wxID_OK, nullptr},
        {"File Transfer", [&] { return std::make_unique<CFileTransferDlg>(&t.Frame(), pushFile, TransferServices(t.app->Context().GetClock())); },
         [](wxDialog& d) -> wxWindow* { return static_cast<CFileTransferDlg&>(d).PathCtrl(); }, nullptr, wxID_CANCEL,
         "Please enter a valid file path.", "/no/such/folder/file.tw4"},
        {"Communications Settings", [&] { return std::make_unique<CTarnOptions>(&t.Frame(), network, ports); },
         [](wxDialog& d) -> wxWindow* { return static_cast<CTarnOptions&>(d).ConnectViaBox(); }, nullptr, wxID_OK, nullptr},
        {"Edit Database Record", [&] {
             return std::make_unique<CDriverDBEditDlg>(&t.Frame(), CDriverDBEditDlg::Fields{"12AB", 1234, "", "", ""}, wxFont());
         },
         [](wxDialog& d) -> wxWindow* { return static_cast<CDriverDBEditDlg&>(d).CardDataCtrl(); }, nullptr, wxID_OK, nullptr},
        {"HID Card Data Encoding", [&] { return std::make_unique<CHIDFormatDlg>(&t.Frame(), EncodeCardData(12, 345), wxFont()); },
         [](wxDialog& d) -> wxWindow* { return static_cast<CHIDFormatDlg&>(d).FacilityCtrl(); }, nullptr, wxID_OK, nullptr},
        {"File Download Selection", [&] { return std::make_unique<CFileDownloadDlg>(&t.Frame(), "127.0.0.1", nullptr, t.transfers); },
         [](wxDialog& d) -> wxWindow* { return static_cast<CFileDownloadDlg&>(d).ChoiceButton(0); }, nullptr, wxID_OK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.messages.Clear();
        std::unique_ptr<wxDialog> dlg = c.make();
        bool onFirstField = false;
        std::string focusedOn = "nothing";
        const int answer = RunModalWith(*dlg, [&](wxUIActionSimulator& user) {
            // The bare display has no window manager to make the new dialog
            // the active window, and the toolkit's own request for it may be
            // refused as older than the last dialog's end: the user points
            // at it (its edge, no field), as one would there. On a busy
            // machine the display server may map it only later, under a
            // pointer that arrived first and so never entered it: the
            // pointer goes there once the server shows the dialog, and
            // leaves and comes back until the dialog is active. The bounds
            // are for a dialog that never comes; each wait ends as soon as
            // it is there.
            GtkWindow* shell = GTK_WINDOW(dlg->GetHandle());
            WaitUntil([&] {
                GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell));
                return window && gdk_window_is_viewable(window);
            }, 20000);
            // What the user sees and where keys go: the toolkit's focus in
            // the field (drawn there) of the active window. (The framework's
            // own record of the focus may miss a focus change when the
            // previous dialog's end and this one's start arrive together.)
            const auto seen = [&] { return gtk_window_is_active(shell) && ToolkitFocusIn(*dlg, c.first(*dlg)); };
            for (int nudge = 0; nudge < 40 && !seen(); ++nudge) {
                if (nudge > 0) {
                    user.MouseMove(dlg->GetScreenRect().GetTopLeft() - wxPoint(8, 8));
                    WaitUntil([] { return false; }, 50);
                }
                user.MouseMove(dlg->GetScreenRect().GetTopLeft() + wxPoint(1, 1));
                WaitUntil(seen, 500);
            }
            onFirstField = seen();
            if (GtkWidget* focus = gtk_window_get_focus(shell)) focusedOn = G_OBJECT_TYPE_NAME(focus);
            if (!gtk_window_is_active(shell)) focusedOn += " of an inactive dialog";
            wxWindow* target = c.enterIn ? c.enterIn(*dlg) : c.first(*dlg);
            if (!ToolkitFocusIn(*dlg, target)) {
                target->SetFocus();
                WaitUntil([&] { return ToolkitFocusIn(*dlg, target); }, 1000);
            }
            if (c.typed) {
                user.Text(c.typed);
                WaitUntil([&] { return false; }, 200);
            }
            user.Char(WXK_RETURN);
            WaitUntil([&] { return !dlg->IsModal() || !t.messages.Texts().empty(); }, 1500);
        });
        EXPECT_TRUE(onFirstField) << "the focus is on " << focusedOn;
        EXPECT_EQ(answer, c.answer);
        if (c.message) {
            EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(t.messages.Texts().empty()) << t.messages.Texts().front();
        }
    }
}

// A ribbon button whose command opened a dialog is not left drawn hot after
// the dialog has gone and the pointer has moved on: a greyed button drawn
// hot looks enabled.
TEST(RealInput, ARibbonButtonIsNotLeftHotOnceItsDialogHasGone) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    t.Frame().Raise();
    WaitUntil([] { return false; }, 300);
    wxRibbonBar* ribbon = t.Frame().GetRibbonBar();
    RibbonCommandBar* bar = nullptr;
    for (size_t p = 0; p < ribbon->GetPageCount() && !bar; ++p)
        for (wxWindow* panel : ribbon->GetPage(p)->GetChildren())
            for (wxWindow* child : panel->GetChildren())
                if (auto* b = dynamic_cast<RibbonCommandBar*>(child); b && b->GetItemById(ID_GENERAL_OPTS) && !bar) {
                    ribbon->SetActivePage(p);
                    bar = b;
                }
    ASSERT_NE(bar, nullptr);
    WaitUntil([] { return false; }, 200);
    const wxRect button = bar->GetItemRect(ID_GENERAL_OPTS);
    ASSERT_FALSE(button.IsEmpty());
    wxTimer closer;
    bool shown = false;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<CGeneralSettingsDlg*>(w); dlg && dlg->IsModal()) {
                shown = true;
                // The pointer goes elsewhere while the dialog is up.
                wxUIActionSimulator away;
                away.MouseMove(t.Frame().GetScreenRect().GetPosition() + wxPoint(300, 500));
                WaitUntil([] { return false; }, 200);
                dlg->EndModal(wxID_CANCEL);
                return;
            }
        closer.StartOnce(50);
    });
    closer.StartOnce(50);
    wxUIActionSimulator user;
    user.MouseMove(bar->ClientToScreen(button.GetPosition() + wxPoint(button.width / 2, button.height / 2)));
    WaitUntil([&] { return bar->GetHoveredItem() != nullptr; }, 1000);
    user.MouseClick();
    WaitUntil([&] { return shown; }, 3000);
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(shown);
    EXPECT_EQ(bar->GetHoveredItem(), nullptr) << "the button is still drawn hot";
    EXPECT_EQ(bar->GetActiveItem(), nullptr);
}
