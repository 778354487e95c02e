// The keyboard has a place to go: a document's window takes the keys when
// it opens, Enter accepts a list's value, Enter in the find window
// searches. Real keys through the display server under a window manager;
// run alone on the display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

#include "FrameTestApp.h"
#include "RealInput.h"
#include "Screenshot.h"
#include "Sandbox.h"
#include "WindowManager.h"
#include "base/ui/CFindDialog.h"
#include "document/ui/CFerrolynDoc.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "model/Param.h"
#include "resources/CommandIds.h"
#include "translations/ui/CTransView.h"
#include "translations/ui/CTranslation.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamEditDlg.h"
#include "views/ui/CParamListView.h"

using namespace ferrolyn;

namespace {

// Where the toolkit has the keyboard focus of the window that holds w: in w.
bool HoldsTheKeys(wxWindow* w) {
    wxWindow* top = w ? wxGetTopLevelParent(w) : nullptr;
    GtkWidget* focus = top ? gtk_window_get_focus(GTK_WINDOW(top->GetHandle())) : nullptr;
    return focus && (focus == w->GetHandle() || gtk_widget_is_ancestor(focus, w->GetHandle()));
}

CParamListView* ListOf(wxDocument* doc) {
    for (wxView* v : doc ? doc->GetViewsVector() : wxViewVector{})
        if (auto* list = dynamic_cast<CParamListView*>(v)) return list;
    return nullptr;
}

wxString SelectedItemText(wxTreeCtrl* tree) {
    const wxTreeItemId item = tree->GetSelection();
    return item.IsOk() ? tree->GetItemText(item) : wxString();
}

// The row a find went to: the list's focused row, drawn selected.
long SelectedRow(wxListCtrl* list) {
    const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    return row >= 0 && list->GetItemState(row, wxLIST_STATE_SELECTED) ? row : -1;
}

}  // namespace

// After New and after Open the configuration's tree has the keys: Down
// moves its selection. A new translation's list has them likewise.
TEST(Keyboard, ANewOrOpenedDocumentsWindowTakesTheKeys) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    f.Raise();
    ASSERT_TRUE(WaitUntil([&] { return WindowManager::Active() == &f; }, 2000));
    ferrolyn::test::ScratchFolder folder;
    const std::string saved = folder.File("site.TW4");
    wxUIActionSimulator user;

    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "Open" : "New");
        wxDocument* doc = nullptr;
        if (open) {
            doc = t.Docs().CreateDocument(wxString::FromUTF8(saved), wxDOC_SILENT);
        } else {
            ASSERT_TRUE(f.DispatchCommand(ID_FILE_NEW));
            doc = t.Docs().GetDocumentsVector().back();
        }
        CParamListView* list = ListOf(doc);
        ASSERT_NE(list, nullptr);
        wxTreeCtrl* tree = list->ChildFrame()->PaneWindow(0) ? dynamic_cast<wxTreeCtrl*>(list->ChildFrame()->PaneWindow(0))
                                                             : nullptr;
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return HoldsTheKeys(tree); }, 2000)) << "the tree does not have the keys";
        const wxString before = SelectedItemText(tree);
        user.Char(WXK_DOWN);
        EXPECT_TRUE(WaitUntil([&] { return SelectedItemText(tree) != before; }, 1500)) << "Down moved nothing";
        SaveScreen(open ? "keys_after_open" : "keys_after_new");
        if (!open) {
            // Saved and closed, so that Open makes a window of its own.
            ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(saved)));
            ASSERT_TRUE(t.Docs().CloseDocument(doc, true));
            t.Pump();
        }
    }

    ASSERT_TRUE(f.DispatchCommand(ID_NEW_TRANSLATION));
    auto* translation = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(translation, nullptr);
    auto* view = dynamic_cast<CTransView*>(translation->GetFirstView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return HoldsTheKeys(view->List()); }, 2000)) << "the list does not have the keys";
}

// In a list-type parameter's dialog Enter accepts the value the list
// shows, as in every other field, rather than opening the list again.
TEST(Keyboard, EnterAcceptsAListParametersDialog) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    f.Raise();
    ASSERT_TRUE(f.DispatchCommand(ID_FILE_NEW));
    CParamListView* list = ListOf(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(list, nullptr);
    t.Pump();
    long row = -1;
    for (size_t i = 0; i < list->Rows().size() && row < 0; ++i)
        if (list->Rows()[i].param && list->Rows()[i].param->IsEnumerated()) row = static_cast<long>(i);
    ASSERT_GE(row, 0) << "the first directory lists no list-type parameter";

    bool onTheList = false, popupOpened = false;
    int answer = wxID_NONE;
    list->StartEdit(row, [&](CParamEditDlg& dlg) {
        answer = RunModalWith(dlg, [&](wxUIActionSimulator& user) {
            WaitUntil([&] { return WindowManager::Active() == &dlg; }, 2000);
            wxChoice* choice = nullptr;
            for (wxWindow* w : dlg.GetChildren())
                if (auto* c = dynamic_cast<wxChoice*>(w); c && c->GetId() == 1203) choice = c;
            ASSERT_NE(choice, nullptr);
            onTheList = WaitUntil([&] { return HoldsTheKeys(choice); }, 1500);
            user.Char(WXK_RETURN);
            WaitUntil([&] { return !dlg.IsModal(); }, 1500);
            // The list's own popup is a window of the toolkit's.
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next)
                if (gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_POPUP &&
                    gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
                    g_strcmp0(G_OBJECT_TYPE_NAME(l->data), "GtkTooltipWindow") != 0)
                    popupOpened = true;
            if (popupOpened) {
                SaveScreen("enter_in_list_dialog", false);
                user.Char(WXK_ESCAPE);
            }
        });
        return answer;
    });
    EXPECT_TRUE(onTheList) << "the dialog opened elsewhere than on its list";
    EXPECT_FALSE(popupOpened) << "Enter opened the list";
    EXPECT_EQ(answer, wxID_OK) << "Enter did not accept";
}

// Enter in the find window's search box searches: the first hit, then the
// next one, as the list's selection shows.
TEST(Keyboard, EnterInTheFindWindowSearches) {
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << wm.Problem();
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    t.Frame().SetSize(20, 40, 700, 600);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_TRANSLATION));
    auto* doc = dynamic_cast<CTranslation*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CTransView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    doc->Entries().resize(4);
    doc->Entries()[0].english = "LOAD";
    doc->Entries()[1].english = "ARM DISPOSITION";
    doc->Entries()[2].english = "BAY";
    doc->Entries()[3].english = "ARM READY";
    doc->UpdateAllViews();
    view->OnEditFind();
    CFindDialog* find = view->FindDialog();
    ASSERT_NE(find, nullptr);
    find->Move(wxGetDisplaySize().x - find->GetSize().x - 10, 60);
    ASSERT_TRUE(WaitUntil([&] { return find->IsShownOnScreen(); }));
    wxUIActionSimulator user;
    ClickOn(user, find->SearchBox());
    ASSERT_TRUE(WaitUntil([&] { return WindowManager::Active() == find; }, 2000));
    user.Text("ARM");
    ASSERT_TRUE(WaitUntil([&] { return find->SearchBox()->GetValue() == "ARM"; }, 1500));
    user.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return SelectedRow(view->List()) == 1; }, 1500))
        << "Enter found nothing: row " << SelectedRow(view->List()) << " is selected";
    // A moment later, as a hand presses again.
    WaitUntil([] { return false; }, 300);
    user.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return SelectedRow(view->List()) == 3; }, 1500))
        << "the second Enter did not find the next: row " << SelectedRow(view->List()) << " is selected";
    // Enter still records the text in the box's list.
    EXPECT_GE(find->SearchBox()->GetCount(), 1u);
    SaveScreen("find_by_enter");
    find->Close();
}
