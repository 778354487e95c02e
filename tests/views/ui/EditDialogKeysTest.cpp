// The parameter edit dialogs opened from the list, driven with real keys and
// clicks through the display server, as the user types into them: what is
// stored is what was typed. Run alone: real input on a shared display would
// reach whatever window another test has up.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "RealInput.h"
#include "frame/ui/CMainFrame.h"
#include "model/Param.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamEditDlg.h"
#include "views/ui/CParamListView.h"

using namespace ferrolyn;

namespace {

struct OpenList {
    wxDocument* doc = nullptr;
    CParamListView* view = nullptr;
};

OpenList NewConfiguration(FrameTestApp& t) {
    OpenList open;
    open.doc = t.NewConfigDocument();
    if (open.doc) open.view = dynamic_cast<CParamListView*>(open.doc->GetFirstView());
    return open;
}

void Close(FrameTestApp& t, wxDocument* doc) {
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

// The list's row of the parameter with this description under the
// directory with this label; -1 when there is none.
long ShowRow(CParamListView& view, const char* directory, const std::string& description) {
    const wxTreeItemId item = view.TreeView()->FindItem(directory);
    if (!item.IsOk()) return -1;
    view.TreeView()->SelectItem(item);
    wxListCtrl* list = view.List();
    for (long r = 0; r < list->GetItemCount(); ++r)
        if (list->GetItemText(r, CParamListView::kColumnDescription).utf8_string() == description) return r;
    return -1;
}

void PutOnClipboard(const char* text) {
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

std::vector<std::string> NewFields(CParamEditIPDlg& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) out.push_back(dlg.NewField(i)->GetValue().utf8_string());
    return out;
}

}  // namespace

// System Directory, Communications, IP Address: what is typed or pasted
// there, with the dots, is the address stored and shown in the list; a
// paste that is no address changes nothing and says so.
TEST(EditDialogKeys, TheAddressTypedOrPastedIsTheAddressStored) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    OpenList open = NewConfiguration(t);
    ASSERT_NE(open.view, nullptr);
    const long row = ShowRow(*open.view, "700 - Communications", "IP Address");
    ASSERT_GE(row, 0);
    CParam* ip = open.view->Rows().at(static_cast<size_t>(row)).param;
    ASSERT_NE(ip, nullptr);

    struct Case {
        const char* name;
        const char* clipboard;  // pasted with Ctrl+V into the field, when set
        int pasteInto;
        const char* typed;      // then typed, when set
        std::vector<std::string> fieldsBeforeEnter;
        const char* message;    // what the paste says, or null
        const char* stored;
    };
    const Case cases[] = {
        {"typed with dots", nullptr, 0, "10.0.0.5", {"10", "0", "0", "5"}, nullptr, "10.0.0.5"},
        {"typed in part", nullptr, 0, "8.8", {"8", "8", "0", "1"}, nullptr, "8.8.0.1"},
        {"a dot in the last field goes nowhere", nullptr, 0, "1.2.3.4.5", {"1", "2", "3", "45"}, nullptr, "1.2.3.45"},
        {"a whole address pasted", " 172.16.254.10\n", 1, nullptr, {"172", "16", "254", "10"}, nullptr,
         "172.16.254.10"},
        {"one number pasted", "77", 2, nullptr, {"192", "168", "77", "1"}, nullptr, "192.168.77.1"},
        {"three numbers pasted", "10.0.7", 0, nullptr, {"192", "168", "0", "1"},
         "The pasted text is not an IP address: enter four numbers from 0 to 255, such as 192.168.0.1.",
         "192.168.0.1"},
        {"an octet above 255 pasted", "1.2.3.256", 0, nullptr, {"192", "168", "0", "1"},
         "The pasted text is not an IP address: enter four numbers from 0 to 255, such as 192.168.0.1.",
         "192.168.0.1"},
        {"a word pasted", "gateway", 3, nullptr, {"192", "168", "0", "1"},
         "The pasted text is not an IP address: enter four numbers from 0 to 255, such as 192.168.0.1.",
         "192.168.0.1"},
        {"a number above 255 pasted", "300", 3, nullptr, {"192", "168", "0", "1"}, "Enter a number from 0 to 255",
         "192.168.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ip->SetValue("192.168.0.1", 0);
        t.messages.Clear();
        if (c.clipboard) PutOnClipboard(c.clipboard);
        bool active = false;
        std::vector<std::string> before;
        open.view->StartEdit(row, [&](CParamEditDlg& dlg) {
            auto* ipDlg = dynamic_cast<CParamEditIPDlg*>(&dlg);
            if (!ipDlg) return int(wxID_CANCEL);
            return RunModalWith(dlg, [&](wxUIActionSimulator& user) {
                active = ActivateOnField(user, dlg, ipDlg->NewField(0));
                if (c.clipboard) {
                    // Tab selects the next field's number, which the paste replaces.
                    for (int n = 0; n < c.pasteInto; ++n) {
                        user.Char(WXK_TAB);
                        WaitUntil([&] { return wxWindow::FindFocus() == ipDlg->NewField(n + 1); });
                    }
                    user.Char('v', wxMOD_CONTROL);
                    WaitUntil([&] { return NewFields(*ipDlg) == c.fieldsBeforeEnter || !t.messages.Texts().empty(); });
                    // The message box is answered by the recorder at once.
                    WaitUntil([] { return false; }, 100);
                }
                if (c.typed) {
                    user.Text(c.typed);
                    WaitUntil([&] { return NewFields(*ipDlg) == c.fieldsBeforeEnter; });
                }
                before = NewFields(*ipDlg);
                user.Char(WXK_RETURN);
                WaitUntil([&] { return !dlg.IsModal(); });
            });
        });
        EXPECT_TRUE(active);
        EXPECT_EQ(before, c.fieldsBeforeEnter);
        if (c.message) {
            EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(t.messages.Texts().empty()) << t.messages.Texts().front();
        }
        EXPECT_EQ(ip->GetValue(0), c.stored);
        EXPECT_EQ(open.view->List()->GetItemText(row, CParamListView::kColumnValue).utf8_string(), c.stored);
    }
    Close(t, open.doc);
}

// The Help button of the edit dialog shows the parameter's page, as the
// help key does on the list's row.
TEST(EditDialogKeys, TheHelpButtonShowsTheParametersPage) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    OpenList open = NewConfiguration(t);
    ASSERT_NE(open.view, nullptr);
    std::vector<std::string> opened;
    t.Frame().Help().SetLauncher([&](const std::string& page) {
        opened.push_back(page);
        return true;
    });
    long row = -1;
    ASSERT_TRUE(open.view->TreeView()->FindItem("200 - Units and Ticketing").IsOk());
    open.view->TreeView()->SelectItem(open.view->TreeView()->FindItem("200 - Units and Ticketing"));
    for (size_t r = 0; r < open.view->Rows().size(); ++r) {
        const ParamListRow& pr = open.view->Rows()[r];
        if (pr.param && pr.param->ColumnName() == "flow_rate_units") row = static_cast<long>(r);
    }
    ASSERT_GE(row, 0);
    int answer = 0;
    open.view->StartEdit(row, [&](CParamEditDlg& dlg) {
        answer = RunModalWith(dlg, [&](wxUIActionSimulator& user) {
            auto* help = dynamic_cast<wxButton*>(dlg.FindWindow(wxID_HELP));
            if (!help) return;
            ActivateOnField(user, dlg, dlg.InitialFocus());
            ClickOn(user, help);
            WaitUntil([&] { return !opened.empty(); });
            // Help leaves the dialog up, for the user to go on editing.
            if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
        });
        return answer;
    });
    EXPECT_EQ(answer, wxID_CANCEL);
    ASSERT_EQ(opened.size(), 1u);
    const std::string suffix = "/hlp/system_config-flow_rate_units.htm";
    EXPECT_EQ(opened[0].substr(opened[0].size() - std::min(opened[0].size(), suffix.size())), suffix);
    EXPECT_TRUE(t.messages.Texts().empty());
    Close(t, open.doc);
}
