// Dialogs under real keys and clicks, which go through the display server as
// a user's do: a modal window holds back what does not belong to it, and the
// focus decides where typing lands. Run alone: real input on a shared
// display would reach whatever window another test has up.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "BuiltTemplate.h"
#include "FrameTestApp.h"
#include "RealInput.h"
#include "equations/EquationSet.h"
#include "equations/ui/CEquationDlg.h"
#include "reports/DataItemChoice.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "shell/ui/CFindDialog.h"
#include "shell/ui/CMainFrame.h"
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
