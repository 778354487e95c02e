// The program's popup menus as the user opens them, and the error log's
// keys. Popup menus and real keys take the display's pointer and keyboard:
// run alone on the display.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <climits>
#include <functional>

#include "FrameTestApp.h"
#include "MenuWatch.h"
#include "RealInput.h"
#include "Screenshot.h"
#include "ReportSamples.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "reports/ui/ReportGrid.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "base/ErrorLog.h"
#include "frame/ui/CChildFrame.h"
#include "base/ui/CConfigDocBase.h"
#include "frame/ui/CErrorLogView.h"
#include "frame/ui/CMainFrame.h"
#include "views/ui/CDirectoryView.h"

using namespace ferrolyn;

namespace {

// The error log of a new configuration document, with its lines.
CErrorLogView* LogWithLines(FrameTestApp& t, std::initializer_list<const char*> lines) {
    auto* doc = dynamic_cast<CConfigDocBase*>(t.NewConfigDocument());
    if (!doc) return nullptr;
    for (const char* line : lines) LogError(line, doc->ErrorLogKey());
    t.Pump();
    return t.Frame().GetErrorLogView();
}

// A right click on a window as the toolkit reports it.
void ContextMenuOn(wxWindow* w) {
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, w->GetId(), w->ClientToScreen(wxPoint(20, 8)));
    event.SetEventObject(w);
    w->ProcessWindowEvent(event);
}

void RightDownAt(wxWindow* w, wxPoint at) {
    wxMouseEvent event(wxEVT_RIGHT_DOWN);
    event.SetPosition(at);
    event.SetEventObject(w);
    w->ProcessWindowEvent(event);
}

// The ribbon button bar that holds a button, and its list opened as a
// click on the button's arrow opens it.
void OpenButtonList(CMainFrame& frame, int id) {
    wxRibbonBar* ribbon = frame.GetRibbonBar();
    for (size_t p = 0; p < ribbon->GetPageCount(); ++p) {
        for (wxWindow* panel : ribbon->GetPage(p)->GetChildren()) {
            for (wxWindow* child : panel->GetChildren()) {
                auto* bar = dynamic_cast<wxRibbonButtonBar*>(child);
                if (!bar || !bar->GetItemById(id)) continue;
                ribbon->SetActivePage(p);
                wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, id, bar, bar->GetItemById(id));
                event.SetEventObject(bar);
                bar->ProcessWindowEvent(event);
                return;
            }
        }
    }
    ADD_FAILURE() << "no ribbon button " << id;
}

bool FitsAMenuItem(int id) { return (id >= 0 && id < SHRT_MAX) || (id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST); }

}  // namespace

// Every popup menu the program has opens, carries ids a menu item may
// carry, and raises no assertion on the way.
TEST(ContextMenus, EveryMenuOpensWithIdsAMenuItemMayCarry) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CErrorLogView* log = LogWithLines(t, {"Meter 1 K-factor: NO 05", "Arm 2 preset: timed out"});
    ASSERT_NE(log, nullptr);
    log->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    auto* config = dynamic_cast<CConfigDocBase*>(log->GetDocument());
    CDirectoryView* tree = nullptr;
    for (wxView* v : config->GetViewsVector())
        if (auto* d = dynamic_cast<CDirectoryView*>(v)) tree = d;
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_REPORT));
    t.Pump();
    auto* report = dynamic_cast<CReport*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(report, nullptr);
    auto* reportView = dynamic_cast<CReportView*>(report->GetFirstView());
    ASSERT_NE(reportView, nullptr);
    CacheItem* item = report->InsertItemSorted(test::TextItem(2, 3, "TOTAL"));
    report->UpdateAllViews();
    t.Pump();

    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"error log", [&] {
             log->ActivateLogWindow();
             t.Pump();
             ContextMenuOn(log->List());
         }},
        {"directory tree", [&] { ContextMenuOn(tree->Tree()); }},
        {"report item", [&] {
             const wxRect r = reportView->ItemRect(*item);
             RightDownAt(reportView->Grid(), r.GetPosition() + wxPoint(2, 2));
         }},
        {"report grid", [&] { RightDownAt(reportView->Grid(), {8 * 10 + 1, 16 * 10 + 1}); }},
        {"New list", [&] { OpenButtonList(t.Frame(), ID_FILE_NEW); }},
        {"looks", [&] { OpenButtonList(t.Frame(), ID_RIBBON_STYLE); }},
        {"recent files", [&] { OpenButtonList(t.Frame(), ID_RIBBON_RECENT); }},
    };
    MenuWatch watch;
    watch.WhileOpen([](size_t menu) {
        if (menu == 0) SaveScreen("error_log_menu", false);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = watch.Opened().size();
        c.open();
        t.Pump();
        ASSERT_EQ(watch.Opened().size(), before + 1) << "the menu did not open";
        const MenuWatch::Menu& menu = watch.Opened().back();
        EXPECT_FALSE(menu.empty());
        for (const MenuWatch::Item& i : menu) EXPECT_TRUE(FitsAMenuItem(i.id)) << i.label << ": id " << i.id;
    }
    EXPECT_TRUE(watch.Asserts().empty()) << watch.Asserts().front();
    // The log's two commands, enabled with a line selected.
    ASSERT_GE(watch.Opened().size(), 1u);
    const MenuWatch::Menu& logMenu = watch.Opened().front();
    ASSERT_EQ(logMenu.size(), 2u);
    EXPECT_EQ(logMenu[0].label, "Copy");
    EXPECT_EQ(logMenu[1].label, "Select All");
    EXPECT_TRUE(logMenu[0].enabled && logMenu[1].enabled);
    report->Modify(false);
}

// Ctrl+A and Ctrl+C typed in the log put every line on the clipboard, each
// ending with CR LF.
TEST(ContextMenus, CtrlAAndCtrlCInTheErrorLogReachTheClipboard) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CErrorLogView* log = LogWithLines(t, {"Meter 1 K-factor: NO 05", "Arm 2 preset: timed out"});
    ASSERT_NE(log, nullptr);
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("before"));
        wxTheClipboard->Close();
    }
    t.Frame().Raise();
    WaitUntil([] { return false; }, 300);
    wxUIActionSimulator user;
    ClickOn(user, log->List());
    user.Char('a', wxMOD_CONTROL);
    WaitUntil([&] { return log->List()->GetSelectedItemCount() == 2; }, 1000);
    user.Char('c', wxMOD_CONTROL);
    WaitUntil([] { return false; }, 300);
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = data.GetText();
        wxTheClipboard->Close();
    }
    EXPECT_EQ(text.utf8_string(), "Meter 1 K-factor: NO 05\r\nArm 2 preset: timed out\r\n");
}
