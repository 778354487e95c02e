// The chooser of a configuration document, the find dialog and the general
// options dialog, driven through their controls.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <functional>

#include "BuiltTemplate.h"
#include "FrameTestApp.h"
#include "equations/EquationSet.h"
#include "equations/ui/CEquationDlg.h"
#include "reports/DataItemChoice.h"
#include "reports/ReportLayout.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportItemDlg.h"
#include "resources/CommandIds.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "base/InstanceChannel.h"
#include "base/ui/CFindDialog.h"
#include "frame/ui/CGeneralSettingsDlg.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CStringArrayDialog.h"

using namespace ferrolyn;

TEST(ChooserDialogs, SelectConfigDocumentCases) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    wxDocTemplate* tw4 = f.GetTemplate(IDR_TW4_CONFIG);
    EXPECT_EQ(f.SelectConfigDocument(false, false), nullptr);

    TestConfigDoc* a = AddTestDoc(t.Docs(), tw4, "A");
    // One document is the answer, online or not.
    EXPECT_EQ(f.SelectConfigDocument(false, true), a);
    TestConfigDoc* b = AddStandInConfig(t, "192.0.2.9", "B", 2);
    b->address = 1;
    TestConfigDoc* c = AddStandInConfig(t, "127.0.0.3", "C");
    c->linkState = 2;
    // A document of the older template does not take part.
    TestConfigDoc* k = AddStandInConfig(t, "", "K", 0, f.GetTemplate(IDR_K3X_CONFIG));

    std::vector<std::string> shown;
    f.chooserOverride = [&](const std::vector<std::string>& lines) { shown = lines; return 0; };
    EXPECT_EQ(f.SelectConfigDocument(false, false), b);
    EXPECT_EQ(shown, (std::vector<std::string>{"B (Com2,  Addr 1)", "C (127.0.0.3)"}));
    shown.clear();
    // A file transfer names both by their network address.
    EXPECT_EQ(f.SelectConfigDocument(false, true), b);
    EXPECT_EQ(shown, (std::vector<std::string>{"B (192.0.2.9)", "C (127.0.0.3)"}));
    EXPECT_EQ(f.SelectConfigDocument(true, false), c);
    f.chooserOverride = [&](const std::vector<std::string>&) { return -1; };
    EXPECT_EQ(f.SelectConfigDocument(false, false), nullptr);

    // The list itself: the first line selected at the start; OK takes the selection.
    CStringArrayDialog dlg(&f, {"B (Com2,  Addr 1)", "C (127.0.0.3)"});
    EXPECT_EQ(dlg.List()->GetSelection(), 0);
    dlg.List()->SetSelection(1);
    dlg.TakeSelection();
    EXPECT_EQ(dlg.GetSelectedIndex(), 1);
    CStringArrayDialog empty(&f, {});
    empty.TakeSelection();
    EXPECT_EQ(empty.GetSelectedIndex(), -1);

    // Changing the security-level option refreshes both configuration templates' documents.
    GeneralOptions o = f.Options();
    o.showSecLvl = !o.showSecLvl;
    f.ApplyGeneralOptions(o);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(k->updates, 1);
    o.confirmWrites = !o.confirmWrites;
    f.ApplyGeneralOptions(o);
    EXPECT_EQ(a->updates, 1);
    for (auto* d : {a, b, c, k}) delete d;
}

TEST(FindDialog, RequestsHistoryAndMatching) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto* owner = new wxPanel(&t.Frame());
    std::vector<int> requests;
    CFindDialog* seen = nullptr;
    bool visibleAtFirstRequest = true;
    owner->Bind(FERROLYN_EVT_FIND_REQUEST, [&](FindRequestEvent& e) {
        if (requests.empty()) visibleAtFirstRequest = e.Dialog()->IsShown();
        requests.push_back(e.Request());
        seen = e.Dialog();
    });
    auto* dlg = new CFindDialog(owner);
    EXPECT_EQ(requests, std::vector<int>{1});
    EXPECT_FALSE(visibleAtFirstRequest);
    EXPECT_EQ(seen, dlg);
    dlg->Show();
    EXPECT_FALSE(dlg->FindButton()->IsEnabled());
    EXPECT_FALSE(dlg->FindNextButton()->IsEnabled());

    dlg->SearchBox()->SetValue("pump");
    EXPECT_TRUE(dlg->FindButton()->IsEnabled());
    dlg->IgnoreCaseBox()->SetValue(true);
    dlg->PressFind();
    t.Pump();
    EXPECT_EQ(requests, (std::vector<int>{1, 2}));
    EXPECT_TRUE(dlg->FindNextButton()->IsEnabled());
    EXPECT_TRUE(dlg->MatchText("Main PUMP 2"));
    dlg->PressFindNext();
    dlg->FromCursorBox()->SetValue(true);
    dlg->PressFind();
    t.Pump();
    EXPECT_EQ(requests, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dlg->Options().lastRequest, 4);
    dlg->IgnoreCaseBox()->SetValue(false);
    dlg->PressFindNext();
    EXPECT_FALSE(dlg->MatchText("Main PUMP 2"));

    // Editing greys Find Next; an empty box greys both.
    dlg->SearchBox()->SetValue("");
    EXPECT_FALSE(dlg->FindButton()->IsEnabled());
    EXPECT_FALSE(dlg->FindNextButton()->IsEnabled());

    // Enter keeps the newest fifteen texts, newest first.
    for (int i = 1; i <= 16; ++i) {
        dlg->SearchBox()->SetValue(wxString::Format("text %d", i));
        dlg->SearchBox()->EnterText();
    }
    EXPECT_EQ(dlg->SearchBox()->GetCount(), 15u);
    EXPECT_EQ(dlg->SearchBox()->GetString(0), "text 16");
    EXPECT_EQ(dlg->SearchBox()->GetString(14), "text 2");
    // A held Return reaches the box only once: its repeats are swallowed.
    for (const bool repeat : {false, true}) {
        for (const int key : {int(WXK_RETURN), int(WXK_NUMPAD_ENTER), int('a')}) {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_keyCode = key;
            down.m_isRepeat = repeat;
            down.SetEventObject(dlg->SearchBox());
            dlg->SearchBox()->GetEventHandler()->ProcessEvent(down);
            EXPECT_EQ(down.GetSkipped(), !repeat || key == 'a') << key << " " << repeat;
        }
    }
    t.Pump();
    EXPECT_EQ(requests.size(), 5u);
    dlg->Destroy();
    owner->Destroy();
}

TEST(GeneralOptionsDialog, ReadsAndWritesWithTheExactlyOneRule) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    {
        // No "General" section: only the first box checked, "Print All".
        CGeneralSettingsDlg dlg(&f, ReadGeneralOptions(MemoryProfile()));
        EXPECT_TRUE(dlg.AutoConnectBox()->GetValue());
        EXPECT_FALSE(dlg.ConfirmWritesBox()->GetValue());
        EXPECT_FALSE(dlg.ShowSecLvlBox()->GetValue());
        EXPECT_FALSE(dlg.SuppressUnusedBox()->GetValue());
        EXPECT_FALSE(dlg.PrintSecLvlBox()->GetValue());
        EXPECT_EQ(dlg.LevelList()->GetSelection(), 0);
        EXPECT_EQ(dlg.LevelList()->GetString(4), "Level 5");
    }
    Profile& profile = f.Context().GetProfile();
    profile.WriteString("General", "AutoConnect", "2");
    profile.WriteString("General", "PrintSecLvl", "1");
    profile.WriteString("General", "SuppressBelowLvl", "7");
    GeneralOptions stored = ReadGeneralOptions(profile);
    EXPECT_FALSE(stored.autoConnect);
    EXPECT_TRUE(stored.printSecLvl);
    CGeneralSettingsDlg dlg(&f, stored);
    EXPECT_FALSE(dlg.AutoConnectBox()->GetValue());
    EXPECT_TRUE(dlg.PrintSecLvlBox()->GetValue());
    // A level outside the list selects "Print All" rather than nothing.
    EXPECT_EQ(dlg.LevelList()->GetSelection(), 0);
    dlg.ConfirmWritesBox()->SetValue(true);
    dlg.TakeControls();
    f.ApplyGeneralOptions(dlg.Options());
    EXPECT_EQ(profile.GetString("General", "AutoConnect", "?"), "0");
    EXPECT_EQ(profile.GetString("General", "ConfirmWrites", "?"), "1");
    EXPECT_EQ(profile.GetString("General", "PrintSecLvl", "?"), "1");
    EXPECT_EQ(profile.GetString("General", "SuppressBelowLvl", "?"), "0");
    EXPECT_TRUE(f.Options().confirmWrites);
}

// Help reaches the user from every window: outside a configuration window,
// where no parameter has a page, it says why instead of doing nothing.
TEST(HelpEverywhere, HelpOutsideAConfigurationWindowSaysWhyThereIsNoPage) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    std::vector<std::string> opened;
    t.Frame().Help().SetLauncher([&](const std::string& page) {
        opened.push_back(page);
        return true;
    });
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_REPORT));
    t.Pump();
    auto* report = dynamic_cast<CReport*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(report, nullptr);
    wxWindow* reportWindow = report->GetFirstView()->GetFrame();
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    const DataItemChoice reportItems = DataItemChoice::Build(dict, kEditorMaskReports);
    const DataItemChoice equationItems = DataItemChoice::Build(dict, kEditorMaskEquations);
    ReportLayout layout;
    EquationSet set;

    auto press = [](wxDialog& dlg, int id) {
        wxWindow* button = dlg.FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    };
    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"Help in Edit Report Item", [&] {
             CReportItemDlg dlg(reportWindow, reportItems, dict, layout, nullptr, ReportItemFields{});
             press(dlg, wxID_HELP);
         }},
        {"Help in Edit Equation Line", [&] {
             CEquationDlg dlg(reportWindow, set, dict, equationItems);
             press(dlg, 2006);  // its "&Help" button
         }},
        {"F1 on a report window", [&] { t.Frame().DispatchCommand(ID_HELP); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.messages.Clear();
        c.ask();
        t.Pump();
        EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{CMainFrame::kHelpOutsideConfiguration});
    }
    EXPECT_TRUE(opened.empty());
    report->Modify(false);
}

// While a modal dialog runs, the program's other windows are drawn disabled
// and take no clicks, also in a program that serves no later starts (another
// one serves them).
TEST(ModalDialogs, OtherWindowsAreDisabledWhetherOrNotTheProgramServesLaterStarts) {
    for (const bool anotherServes : {false, true}) {
        SCOPED_TRACE(anotherServes ? "another program serves" : "this program serves");
        FrameTestApp t;
        SystemClock clock;
        InstanceServer other(clock);
        if (anotherServes) {
            ASSERT_TRUE(other.Listen(t.root + "/"));
        }
        ASSERT_TRUE(StartOffline(t));
        // A window of the program's own beside the main one, as the find
        // window is.
        auto* beside = new wxDialog(&t.Frame(), wxID_ANY, "Find");
        auto* button = new wxButton(beside, wxID_ANY, "Find Next");
        beside->Show();
        t.Pump();
        auto sensitive = [](wxWindow* w) { return gtk_widget_is_sensitive(w->GetHandle()) != FALSE; };
        ASSERT_TRUE(sensitive(button));

        wxDialog modal(&t.Frame(), wxID_ANY, "Ferrolyn General Options");
        bool ribbonSensitive = true, buttonSensitive = true, ran = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!modal.IsModal()) return;
            ran = true;
            ribbonSensitive = sensitive(t.Frame().GetRibbonBar());
            buttonSensitive = sensitive(button);
            modal.EndModal(wxID_CANCEL);
        });
        // Later than the guard's own step once the dialog is up.
        watch.Start(100);
        modal.ShowModal();
        watch.Stop();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(ribbonSensitive);
        EXPECT_FALSE(buttonSensitive);
        // Usable again once the dialog has gone.
        EXPECT_TRUE(sensitive(button));
        EXPECT_TRUE(sensitive(t.Frame().GetRibbonBar()));
        beside->Destroy();
    }
}
