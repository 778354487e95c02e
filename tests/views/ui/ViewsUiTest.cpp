// The configuration window's two panes and the edit dialogs, driven through
// their handlers under a display.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/splitter.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "FrameTestApp.h"
#include "Screenshot.h"
#include "document/ui/DocumentLinkUi.h"
#include "SyntheticConfig.h"
#include "document/ConfigDocument.h"
#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"
#include "model/Param.h"
#include "resources/CommandIds.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include <wx/dcmemory.h>

#include "views/ui/CBitmapParamEditDlg.h"
#include "views/ui/CConfigPrintout.h"
#include "base/Progress.h"
#include <wx/radiobut.h>

#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamEditDlg.h"
#include "views/ui/CParamListView.h"
#include "views/ParamEdit.h"
#include "views/ui/ConfigDataOf.h"

using namespace ferrolyn;

namespace {

// A configuration document over the synthetic tree, for the panes' own
// behaviour whatever the template holds.
class SyntheticDoc : public CConfigDocBase, public SessionDocument, public ConfigDocumentObserver {
public:
    // Builds the document from test::SyntheticConfig. Each directory is moved into the document in
    // order. Then slots 0 to kWellKnownSlotCount - 1 are copied from the map that WellKnown()
    // returned, which is read before TakeDirectories empties the config. Last, the link state
    // value is set to 1, and GetLinkState reports it through GetLinkStateValue.
    SyntheticDoc() {
        test::SyntheticConfig config;
        const WellKnownDirectories known = config.WellKnown();
        for (auto& d : config.TakeDirectories()) Data().AppendDirectory(std::move(d));
        for (int slot = 0; slot < kWellKnownSlotCount; ++slot)
            Data().SetWellKnown(slot, known[static_cast<size_t>(slot)]);
        Data().LinkState(1);
    }
    // Each state query below forwards to the ConfigDocument that session_ owns. The modified flag,
    // the link state and the address therefore live in that document, not in the wxDocument base.
    ConfigSession& Session() override { return session_; }
    ConfigDocument& Data() const { return session_.Document(); }
    bool IsModified() const override { return Data().IsModified(); }
    void Modify(bool modified) override { Data().Modify(modified); }
    int GetLinkState() const override { return Data().GetLinkStateValue(); }
    std::string GetLinkStateText() const override { return Data().GetLinkStateText(); }
    bool IsOnline() const override { return Data().IsOnline(); }
    std::string GetIPAddressText() const override { return Data().GetIPAddressText(); }

private:
    // This is the observer callback. It calls the base wxDocument::Modify rather than the Modify
    // override above, because the override would pass the flag back to Data() instead of setting
    // the frame-side flag that the document manager reads.
    void DocumentModified(bool modified) override { wxDocument::Modify(modified); }

    // clock_ is declared before session_ so that it is constructed first. Members are initialized
    // in declaration order, and session_'s initializer passes clock_ in.
    FakeClock clock_;
    ConfigSession session_{std::make_unique<ConfigDocument>(this), clock_};
};

// The two panes of one opened window. Both stay null when OpenSynthetic fails to create the view,
// so a test's ASSERT_NE on list catches that.
struct Window {
    CParamListView* list = nullptr;
    CDirectoryView* tree = nullptr;
};

// Sets doc before anything can fail, so the caller always gets the document back through the
// reference. Once AddDocument has run, the document belongs to the manager, and Close is the way
// to release it. UpdateAllViews fills both panes, and Pump runs the events that the build queued.
Window OpenSynthetic(FrameTestApp& t, SyntheticDoc*& doc) {
    doc = new SyntheticDoc;
    doc->SetDocumentTemplate(t.Frame().GetTemplate(IDR_TW4_CONFIG));
    doc->SetTitle("synthetic");
    t.Docs().AddDocument(doc);
    auto* view = new CParamListView;
    view->SetDocument(doc);
    // On a failed OnCreate, an empty Window is returned and the document stays registered with the
    // manager.
    if (!view->OnCreate(doc, 0)) return {};
    doc->UpdateAllViews();
    t.Pump();
    return {view, view->TreeView()};
}

// Clears the modified flag first so that the forced close meets an unmodified document. Pump then
// runs whatever the close queued before the next step of the test.
void Close(FrameTestApp& t, wxDocument* doc) {
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
}

// Converts through UTF-8 so that comparisons with std::string literals are byte for byte.
std::string Cell(wxListCtrl* list, long row, int column) { return std::string(list->GetItemText(row, column).utf8_str()); }

// Scans from the top and returns the first row whose description matches exactly. It returns -1
// when none does.
long RowOf(wxListCtrl* list, const std::string& description) {
    for (long r = 0; r < list->GetItemCount(); ++r)
        if (Cell(list, r, CParamListView::kColumnDescription) == description) return r;
    return -1;
}

// With no under, the search starts from an invalid item id. The ASSERT_TRUE only returns from
// Select, as gtest's fatal assertions do in a void helper. The calling test goes on, so its next
// expectations report the missing item too.
void Select(CDirectoryView* tree, const char* text, const char* under = nullptr) {
    wxTreeItemId parent = under ? tree->FindItem(under) : wxTreeItemId();
    wxTreeItemId item = tree->FindItem(text, parent);
    ASSERT_TRUE(item.IsOk()) << text;
    tree->SelectItem(item);
}

}  // namespace

TEST(ConfigWindow, TreeSelectionFillsTheList) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    // The raw tree control, used for the selection text. w.tree is the view that wraps it.
    wxTreeCtrl* tree = w.tree->Tree();
    // Arm count 1 in the synthetic layout: one arm, no bays.
    EXPECT_TRUE(w.tree->FindItem("Arm 1").IsOk());
    EXPECT_FALSE(w.tree->FindItem("Arm 2").IsOk());
    EXPECT_FALSE(w.tree->FindItem("Bay A").IsOk());
    // After the build the first child of the root is selected and listed.
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "050 - Load Arm Layout");
    // The child frame records what the tree selected. The list reads its rows from that record.
    CChildFrame* frame = w.list->ChildFrame();
    EXPECT_EQ(frame->GetSelectedDirectory(), doc->Data().GetLoadArmLayoutDirectory());
    EXPECT_EQ(w.list->List()->GetItemCount(), 1);

    // Selecting another subdirectory refills the list at once, with no Pump in between.
    Select(w.tree, "User Alarms");
    wxListCtrl* list = w.list->List();
    EXPECT_EQ(list->GetItemCount(), 30);
    EXPECT_EQ(Cell(list, 0, CParamListView::kColumnDescription), "User Alarm - 1");
    EXPECT_EQ(Cell(list, 27, CParamListView::kColumnDescription), "User Alarm - 10");
    EXPECT_EQ(Cell(list, 29, CParamListView::kColumnValue), "9");
    EXPECT_EQ(list->GetColumnCount(), 4);

    // A refill of the same subdirectory keeps the focused row; another
    // subdirectory starts at row 0.
    list->SetItemState(5, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    doc->UpdateAllViews();
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 5);
    Select(w.tree, "Serial Port");
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 0);

    // Arm 1 is a node with no subdirectory of its own. Selecting it clears the frame's selected
    // subdirectory and leaves the list empty.
    Select(w.tree, "Arm 1");
    EXPECT_EQ(frame->GetSelectedSubdirectory(), nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);

    // An update that leaves the layout alone keeps the tree as it is.
    const int rebuilds = w.tree->RebuildCount();
    Select(w.tree, "100 - System Setup");
    doc->UpdateAllViews();
    EXPECT_EQ(w.tree->RebuildCount(), rebuilds);
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "100 - System Setup");

    // ShowSecLvl adds the level column.
    t.Frame().Options().showSecLvl = true;
    doc->UpdateAllViews();
    EXPECT_EQ(list->GetColumnCount(), 5);
    EXPECT_EQ(Cell(list, 0, CParamListView::kColumnLevel), "Level 2");
    t.Frame().Options().showSecLvl = false;
    Close(t, doc);
}

TEST(ConfigWindow, TabMovesToTheListAndPreviewIsOff) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    // Makes the tree pane active first. The key events below are built by hand and sent straight
    // to the tree control's handler.
    w.list->ChildFrame()->SetActivePane(0, 0);
    t.Pump();
    // A key other than Tab must leave the tree as the manager's current view. This shows that only
    // Tab moves the focus.
    wxKeyEvent other(wxEVT_KEY_DOWN);
    other.m_keyCode = 'A';
    other.SetEventObject(w.tree->Tree());
    w.tree->Tree()->GetEventHandler()->ProcessEvent(other);
    t.Pump();
    EXPECT_EQ(t.Docs().GetCurrentView(), static_cast<wxView*>(w.tree));
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    tab.SetEventObject(w.tree->Tree());
    w.tree->Tree()->GetEventHandler()->ProcessEvent(tab);
    t.Pump();
    // The active view is what commands reach; which widget holds the X
    // focus depends on the display server having activated the window.
    EXPECT_EQ(t.Docs().GetCurrentView(), static_cast<wxView*>(w.list));

    // The event starts enabled. A disabled result can only come from the tree's own update handler
    // turning Preview off.
    wxUpdateUIEvent preview(ID_FILE_PRINT_PREVIEW);
    preview.Enable(true);
    w.tree->ProcessEvent(preview);
    EXPECT_FALSE(preview.GetEnabled());
    Close(t, doc);
}

TEST(ConfigWindow, OfflineEditThroughTheDialogs) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    wxListCtrl* list = w.list->List();

    // A refused value keeps the dialog open with its message; Cancel then
    // changes no value, yet the document counts as edited.
    Select(w.tree, "100 - System Setup");
    CParam* p = w.list->Rows().at(0).param;
    doc->Modify(false);
    // StartEdit runs the callback in place of the dialog's modal loop and takes its return value
    // as the answer. Here TransferDataFromWindow refuses "12abc", records the message and makes
    // the callback answer wxID_CANCEL.
    w.list->StartEdit(0, [](CParamEditDlg& dlg) {
        dlg.NewCtrl()->SetValue("12abc");
        return dlg.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    ASSERT_FALSE(t.messages.Requests().empty());
    EXPECT_EQ(t.messages.Requests().back().text, "Value not valid");
    EXPECT_EQ(p->GetValue(0), "0");
    EXPECT_TRUE(doc->IsModified());
    doc->Modify(false);
    // A plain Cancel with no typing also leaves the document marked modified, while the value
    // stays at "0".
    w.list->StartEdit(0, [](CParamEditDlg&) { return wxID_CANCEL; });
    EXPECT_EQ(p->GetValue(0), "0");
    EXPECT_TRUE(doc->IsModified());

    // A good value and a new level: stored, shown, spread to the same id.
    doc->Modify(false);
    // The spaces around 12 are trimmed before storing. Selection 3 in the level choice becomes
    // security level 3.
    w.list->StartEdit(0, [](CParamEditDlg& dlg) {
        EXPECT_EQ(std::string(dlg.GetTitle().utf8_str()), "Edit Program Code Data");
        dlg.NewCtrl()->SetValue(" 12 ");
        dlg.LevelCtrl()->SetSelection(3);
        return dlg.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    EXPECT_EQ(p->GetValue(0), "12");
    EXPECT_EQ(Cell(list, 0, CParamListView::kColumnValue), "12");
    EXPECT_TRUE(doc->IsModified());
    // The third top-level directory holds six subdirectories, 0 to 5. Each one's first parameter
    // takes the new level, not only the one edited through row 0.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(
            doc->Data().GetFirstDirectory()->GetNext()->GetNext()->GetSubdirectory(k)->GetFirstParam()->GetSecurityLevel(),
            3);

    // A bit mask: the alarm dialog's second box sets bit 1.
    Select(w.tree, "600 - Alarms");
    // Only the second box is ticked. Bit 1 alone gives 1 << 1 = 2, which is the "2" expected
    // below.
    w.list->StartEdit(0, [](CParamEditDlg& dlg) {
        auto* bits = dynamic_cast<CBitmapParamEditDlg*>(&dlg);
        EXPECT_NE(bits, nullptr);
        if (!bits) return wxID_CANCEL;
        EXPECT_EQ(bits->BitBox(0)->GetLabel(), "Allow Clearing in Run or Ready Mode");
        bits->BitBox(1)->SetValue(true);
        return dlg.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    EXPECT_EQ(doc->Data().GetAlarmDirectory()->GetFirstSubdirectory()->GetFirstParam()->GetValue(0), "2");

    // An address through the IPv4 dialog.
    Select(w.tree, "700 - Communications");
    const long ipRow = RowOf(list, "IP Address");
    ASSERT_GE(ipRow, 0);
    CParam* ip = w.list->Rows().at(static_cast<size_t>(ipRow)).param;
    ip->SetValue("192.168.0.1", 0);
    w.list->StartEdit(ipRow, [](CParamEditDlg& dlg) {
        auto* ipDlg = dynamic_cast<CParamEditIPDlg*>(&dlg);
        EXPECT_NE(ipDlg, nullptr);
        if (!ipDlg) return wxID_CANCEL;
        EXPECT_EQ(ipDlg->CurrentField(0)->GetValue(), "192");
        EXPECT_EQ(ipDlg->NewField(3)->GetValue(), "1");
        const char* parts[] = {"10", "0", "0", "5"};
        for (int i = 0; i < 4; ++i) ipDlg->NewField(i)->SetValue(parts[i]);
        return dlg.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    EXPECT_EQ(ip->GetValue(0), "10.0.0.5");

    // A row that only names an instance opens nothing.
    Select(w.tree, "User Alarms");
    bool opened = false;
    // Row 0 under User Alarms names an instance and has no editable parameter, so StartEdit never
    // calls the callback and opened stays false.
    w.list->StartEdit(0, [&opened](CParamEditDlg&) {
        opened = true;
        return wxID_CANCEL;
    });
    EXPECT_FALSE(opened);
    Close(t, doc);
}

TEST(ConfigWindow, PrintoutLaysOutTheSelectionOrTheDocument) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    ConfigDocument& data = doc->Data();
    // An 800 by 1000 bitmap stands in for the page. Layout only measures text in this DC.
    wxBitmap bitmap(800, 1000);
    wxMemoryDC dc(bitmap);
    // With the callback answering true, only the Alarms directory passed after it is laid out.
    // That gives a header line at y 1, made of the path, " - " and a trailing space, then the
    // banner of the directory, all on one page.
    CConfigPrintout selected("p", data, "/tmp/site.TW4", [] { return true; }, data.GetAlarmDirectory(), nullptr);
    selected.Layout(dc);
    ASSERT_GE(selected.Lines().size(), 3u);
    EXPECT_EQ(selected.Lines()[0].y, 1);
    EXPECT_EQ(selected.Lines()[0].text.rfind("/tmp/site.TW4 - ", 0), 0u);
    EXPECT_EQ(selected.Lines()[0].text.back(), ' ');
    EXPECT_EQ(selected.Lines()[1].text, "***** 600 - Alarms Directory *****");
    EXPECT_EQ(selected.GetPageCount(), 1);

    // With the callback answering false, the same arguments lay out the whole document. It runs
    // past one page, so page 2 exists.
    CConfigPrintout whole("p", data, "/tmp/site.TW4", [] { return false; }, data.GetAlarmDirectory(), nullptr);
    whole.Layout(dc);
    EXPECT_GT(whole.Lines().size(), selected.Lines().size());
    EXPECT_TRUE(whole.HasPage(2));

    // A first page drawn as the printer would, for a reviewer to look at:
    // build/screenshots/printout_page1.png.
    wxBitmap page(850, 1100);
    wxMemoryDC pageDc(page);
    pageDc.SetBackground(*wxWHITE_BRUSH);
    pageDc.Clear();
    // No directory is passed here, and the 8-point Arial font is given as the last argument.
    CConfigPrintout printout("p", data, "/tmp/site.TW4", [] { return false; }, nullptr, nullptr,
                             wxFont(wxFontInfo(8).FaceName("Arial")));
    // The printout draws into pageDc only while the DC is set. OnPreparePrinting must run before
    // OnPrintPage so that the pages are known.
    printout.SetDC(&pageDc);
    printout.OnPreparePrinting();
    EXPECT_TRUE(printout.OnPrintPage(1));
    // The DC is detached from the printout, and the bitmap is released from the memory DC, before
    // SaveFile. wx needs a bitmap out of any memory DC before it is used elsewhere.
    printout.SetDC(nullptr);
    pageDc.SelectObject(wxNullBitmap);
    const std::string dir = std::string(FERROLYN_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(page.SaveFile(wxString::FromUTF8((dir + "/printout_page1.png").c_str()), wxBITMAP_TYPE_PNG));
    Close(t, doc);
}

namespace {

// Builds a bare parameter for the dialog tests: its type, column name, display name and help text.
// Limits, flags and values are set by each caller.
std::unique_ptr<CParam> MakeParam(int type, const char* column) {
    auto p = std::make_unique<CParam>(3);
    p->dataType = static_cast<uint8_t>(type);
    p->SetColumnName(column);
    p->displayName = "Parameter";
    p->helpText = "What the parameter does.";
    return p;
}

// Hides the dialog after the screenshot so that it is not left on screen while the test goes on
// reading its controls.
void Shoot(wxDialog& dlg, const std::string& name) {
    SaveScreenshot(dlg, name);
    dlg.Hide();
}

}  // namespace

TEST(EditDialogs, FieldsLevelsAndLimits) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    wxWindow* parent = &t.Frame();

    // An enumeration stored as 2 opens on the third entry; the first
    // entry gives "0". Level 5 selects no level and reads back -1.
    auto e = MakeParam(kTypeInteger, "units");
    e->flags = kParamEnumerated;
    e->maximum = 3;
    for (const char* text : {"GPM", "LPM", "BPH"}) e->AddEnumText(text);
    e->SetValue("2", 0);
    e->SetSecurityLevel(5);
    {
        CParamEditDlg dlg(parent, *e, MakeEditFields(*e, 0, "System : Units"));
        ASSERT_NE(dlg.EnumCtrl(), nullptr);
        EXPECT_EQ(dlg.NewCtrl(), nullptr);
        EXPECT_EQ(dlg.EnumCtrl()->GetSelection(), 2);
        EXPECT_EQ(dlg.CurrentCtrl()->GetValue(), "BPH");
        EXPECT_EQ(dlg.LevelCtrl()->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(dlg.LevelCtrl()->GetCount(), 5u);
        Shoot(dlg, "edit_enum");
        dlg.EnumCtrl()->SetSelection(0);
        ASSERT_TRUE(dlg.TransferDataFromWindow());
        EXPECT_EQ(dlg.Fields().newText, "0");
        EXPECT_EQ(dlg.Fields().level, -1);
    }

    // A text of at most 8 characters.
    auto text = MakeParam(kTypeText, "site_name");
    text->maximum = 8;
    {
        CParamEditDlg dlg(parent, *text, MakeEditFields(*text, 0, "System : Site"));
        dlg.NewCtrl()->SetValue("North Gate 7");
        EXPECT_LE(dlg.NewCtrl()->GetValue().length(), 8u);
    }

    // A number 0 to 999.9.
    auto number = MakeParam(kTypeReal, "k_factor");
    number->decimals = 1;
    number->width = 6;
    number->maximum = 999.9f;
    number->SetValue("12.5", 1);
    number->SetSecurityLevel(1);
    {
        CParamEditDlg dlg(parent, *number, MakeEditFields(*number, 1, "Meter 1 : K Factor"));
        EXPECT_EQ(dlg.CurrentCtrl()->GetValue(), "12.5");
        EXPECT_EQ(dlg.NewCtrl()->GetValue(), "12.5");
        EXPECT_EQ(dlg.LevelCtrl()->GetSelection(), 1);
        Shoot(dlg, "edit_number");
        t.messages.Clear();
        dlg.NewCtrl()->SetValue("1000");
        EXPECT_FALSE(dlg.TransferDataFromWindow());
        ASSERT_EQ(t.messages.Requests().size(), 1u);
        EXPECT_EQ(t.messages.Requests()[0].text, "Please enter a number between 0 and 999.9.");
        dlg.NewCtrl()->SetValue("999.9");
        EXPECT_TRUE(dlg.TransferDataFromWindow());
    }

    // The IPv4 dialog.
    auto ip = MakeParam(kTypeIPv4, "ip_addr");
    ip->SetValue("192.168.0.1", 0);
    {
        CParamEditIPDlg dlg(parent, *ip, MakeEditFields(*ip, 0, "Communications : IP Address"));
        EXPECT_EQ(dlg.CurrentField(0)->GetValue(), "192");
        EXPECT_EQ(dlg.NewField(2)->GetValue(), "0");
        Shoot(dlg, "edit_ipv4");
        // A field above 255 fails the whole transfer. Putting back 168 makes it pass again, with
        // the address rebuilt from all four fields.
        dlg.NewField(1)->SetValue("300");
        EXPECT_FALSE(dlg.TransferDataFromWindow());
        dlg.NewField(1)->SetValue("168");
        ASSERT_TRUE(dlg.TransferDataFromWindow());
        EXPECT_EQ(dlg.Fields().newText, "192.168.0.1");
    }

    // Bit masks: 37 with the first box cleared gives 36; the meter dialog
    // with Meter 2 and Downstream gives 66; Additive 44 alone.
    auto alarm = MakeParam(kTypeInteger, "overrun_alarm");
    alarm->SetValue("37", 0);
    {
        CAlarmBitmapDlg dlg(parent, *alarm, MakeEditFields(*alarm, 0, "System : Overrun"));
        EXPECT_TRUE(dlg.BitBox(0)->GetValue());
        EXPECT_FALSE(dlg.BitBox(1)->GetValue());
        EXPECT_TRUE(dlg.BitBox(2)->GetValue());
        dlg.BitBox(0)->SetValue(false);
        ASSERT_TRUE(dlg.TransferDataFromWindow());
        EXPECT_EQ(dlg.Fields().newText, "36");
    }
    auto plumbing = MakeParam(kTypeInteger, "inj_plumbing");
    {
        CMeterBitmapDlg dlg(parent, *plumbing, MakeEditFields(*plumbing, 0, "Injector 1 : Plumbing"));
        Shoot(dlg, "edit_meter_bits");
        // Boxes 1 and 6 give 2 + 64 = 66.
        dlg.BitBox(1)->SetValue(true);
        dlg.BitBox(6)->SetValue(true);
        EXPECT_EQ(dlg.BitBox(6)->GetLabel(), "Downstream");
        ASSERT_TRUE(dlg.TransferDataFromWindow());
        EXPECT_EQ(dlg.Fields().newText, "66");
    }
    auto additives = MakeParam(kTypeInteger, "add_stop_disable");
    {
        CAdditiveBitmapDlg dlg(parent, *additives, MakeEditFields(*additives, 0, "Arm 1 : Additive Stop"));
        Shoot(dlg, "edit_additive_bits");
        // Box 43 alone gives 2^43 = 8796093022208, a value that exceeds 32 bits and is still
        // written out in full.
        dlg.BitBox(43)->SetValue(true);
        ASSERT_TRUE(dlg.TransferDataFromWindow());
        EXPECT_EQ(dlg.Fields().newText, "8796093022208");
    }
}

TEST(ConfigWindow, TemplateOpensSelectsEditsAndSaves) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_FALSE(t.Frame().Options().autoConnect);
    wxDocument* doc = t.NewConfigDocument();
    ASSERT_NE(doc, nullptr) << ::testing::PrintToString(t.messages.Texts());
    ConfigDocument* data = ConfigDataOf(doc);
    // Close runs before FAIL because FAIL returns from the test at once and would leave the
    // document open.
    if (!data || !data->GetFirstDirectory()) {
        Close(t, doc);
        FAIL() << "the configuration document did not load the built template";
    }
    auto* view = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CDirectoryView* tree = view->TreeView();
    EXPECT_TRUE(tree->FindItem("Config Directory").IsOk());
    Select(tree, "User Alarms");
    EXPECT_GT(view->List()->GetItemCount(), 0);
    // The first description ends in " - 1". For example, "User Alarm - 1" has 14 characters and
    // rfind finds " - 1" at 10, which is 14 - 4.
    EXPECT_EQ(Cell(view->List(), 0, CParamListView::kColumnDescription).rfind(" - 1"),
              Cell(view->List(), 0, CParamListView::kColumnDescription).size() - 4);

    // Edit the first editable text or number offline and save.
    CParam* edited = nullptr;
    std::string value;
    std::string before;
    // Skips link rows, read-only parameters and enumerations, and stops after the first edit
    // because edited is then set. A text takes "Gate". A number takes its own maximum, which the
    // dialog accepts as an inclusive bound.
    for (size_t r = 0; r < view->Rows().size() && !edited; ++r) {
        const ParamListRow& row = view->Rows()[r];
        if (row.link || row.param->IsReadOnly() || row.param->IsEnumerated()) continue;
        edited = row.param;
        value = row.param->GetDataType() == kTypeText ? "Gate" : FormatLimit(row.param->GetMaximum());
        before = row.param->GetValue(row.slot);
        view->StartEdit(static_cast<long>(r), [&value](CParamEditDlg& dlg) {
            dlg.NewCtrl()->SetValue(wxString::FromUTF8(value.c_str()));
            return dlg.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
        });
    }
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited->GetValue(0), before);
    EXPECT_TRUE(doc->IsModified());
    const std::string path = t.root + "/saved.TW4";
    EXPECT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(path.c_str())));
    ASSERT_TRUE(std::filesystem::exists(path));
    // The saved file holds the edited value in the alarm's row.
    CDbSQLite saved;
    ASSERT_TRUE(saved.OpenReadOnly(path));
    auto statement = saved.CreateStatement("SELECT \"" + edited->ColumnName() + "\" FROM user_alarm_config ORDER BY rowid");
    ASSERT_NE(statement, nullptr);
    ASSERT_TRUE(statement->NextRow());
    EXPECT_EQ(statement->GetText(0), edited->GetValue(0));
    Close(t, doc);
}

TEST(ConfigWindow, ScreenshotOfAConfigurationWindow) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_FALSE(t.Frame().Options().autoConnect);
    wxDocument* doc = t.NewConfigDocument();
    SyntheticDoc* synthetic = nullptr;
    ConfigDocument* data = doc ? ConfigDataOf(doc) : nullptr;
    CParamListView* view = nullptr;
    // When the built template did not load, the screenshot is taken of the synthetic document
    // instead, after closing any half-made document.
    if (!data || !data->GetFirstDirectory()) {
        if (doc) Close(t, doc);
        view = OpenSynthetic(t, synthetic).list;
        doc = synthetic;
    } else {
        view = dynamic_cast<CParamListView*>(doc->GetFirstView());
    }
    ASSERT_NE(view, nullptr);
    // Meter 1 is selected and then expanded, so its children show in the shot. System Setup is
    // selected last, so the list shows its rows.
    Select(view->TreeView(), "Meter 1");
    view->TreeView()->Tree()->Expand(view->TreeView()->FindItem("Meter 1"));
    Select(view->TreeView(), "100 - System Setup");
    CMainFrame& f = t.Frame();
    f.SetSize(0, 0, 1100, 760);
    SaveScreenshot(f, "config_window");
    Close(t, doc);
}

TEST(ConfigWindow, LongPrintoutsShowProgressWithCancel) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);

    // Every page of a print job steps the progress; Cancel ends the job.
    RecordingProgress* shown = nullptr;
    wxBitmap page(850, 1100);
    wxMemoryDC pageDc(page);
    // The false callback lays out the whole document, which must run to at least three pages for
    // the cancel on page 3 below.
    CConfigPrintout whole("p", doc->Data(), "/tmp/site.TW4", [] { return false; }, nullptr, nullptr);
    // The factory replaces the progress window and keeps a pointer to the one it makes, so the
    // test can read it and cancel through it.
    whole.SetProgressWindows([&shown](const std::string&) -> std::unique_ptr<IProgress> {
        auto p = std::make_unique<RecordingProgress>();
        shown = p.get();
        return p;
    });
    whole.SetDC(&pageDc);
    whole.OnPreparePrinting();
    ASSERT_GE(whole.GetPageCount(), 3);
    // OnBeginPrinting creates the progress, with an upper bound equal to the page count. Each
    // OnPrintPage then posts its "Printing page n of N..." text.
    whole.OnBeginPrinting();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetUpper(), whole.GetPageCount());
    EXPECT_TRUE(whole.OnPrintPage(1));
    EXPECT_TRUE(whole.OnPrintPage(2));
    EXPECT_EQ(shown->Texts().back(), "Printing page 2 of " + std::to_string(whole.GetPageCount()) + "...");
    // After Cancel, the next page reports false, which ends the job. OnEndPrinting still runs, as
    // it would after a real cancel.
    shown->Cancel();
    EXPECT_FALSE(whole.OnPrintPage(3));
    whole.OnEndPrinting();
    whole.SetDC(nullptr);
    Close(t, doc);
}

TEST(ConfigWindow, HelpOpensTheSelectedParametersPageOnceThenAgain) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    wxDocument* doc = t.NewConfigDocument();
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    std::vector<std::string> opened;
    // The launcher records each page instead of opening it and answers true, as an opened page
    // would.
    t.Frame().Help().SetLauncher([&](const std::string& page) {
        opened.push_back(page);
        return true;
    });

    // No row selected: no topic.
    Select(view->TreeView(), "200 - Units and Ticketing");
    view->Activate(true);
    // Every row's selection is cleared so that ShowParameterHelp finds no parameter, and it shows
    // the unavailable message in place of a page.
    for (long i = 0; i < view->List()->GetItemCount(); ++i) view->List()->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    t.Frame().ShowParameterHelp();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(t.messages.Texts().back(), "Help for this parameter is unavailable at this time.");

    long row = -1;
    for (size_t r = 0; r < view->Rows().size(); ++r) {
        const ParamListRow& pr = view->Rows()[r];
        if (pr.param && pr.param->ColumnName() == "flow_rate_units") row = static_cast<long>(r);
    }
    // Close runs before FAIL so that the document is not left open when the template lacks this
    // row.
    if (row < 0) {
        Close(t, doc);
        FAIL() << "flow_rate_units is not on the units screen of the built template";
    }
    view->List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    t.Frame().ShowParameterHelp();
    t.Frame().ShowParameterHelp();
    t.Frame().ShowParameterHelp();
    ASSERT_EQ(opened.size(), 2u);
    const std::string suffix = "/work/hlp/system_config-flow_rate_units.htm";
    EXPECT_EQ(opened[0].substr(opened[0].size() - suffix.size()), suffix);
    EXPECT_EQ(opened[1], opened[0]);
    Close(t, doc);
}

namespace {

// Runs the dialog modally with `act` carried out from inside its loop, as
// the keyboard would act on it; the dialog's answer comes back.
int RunWith(wxDialog& dlg, std::function<void()> act) {
    // CallAfter queues act for the event loop, so it runs only once ShowModal has started its
    // loop. The dialog is modal while act runs, and ShowModal returns the code that ended it.
    dlg.CallAfter([act] { act(); });
    return dlg.ShowModal();
}

// Sent as wxEVT_CHAR_HOOK to the dialog itself, which is the event a dialog gets for a key before
// its children do.
void PressEscape(wxDialog& dlg) {
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&dlg);
    dlg.GetEventHandler()->ProcessEvent(escape);
}

// The event carries the field's id and current text, as the control sends them when Enter is
// pressed in it.
void PressEnterIn(wxTextCtrl* field) {
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(enter);
}

}  // namespace

TEST(EditDialogs, KeyboardFirstNewValueSelectedEnterAcceptsEscapeCancels) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto number = MakeParam(kTypeReal, "k_factor");
    number->decimals = 1;
    number->width = 6;
    number->maximum = 999.9f;
    number->SetValue("12.5", 0);

    {
        CParamEditDlg dlg(&t.Frame(), *number, MakeEditFields(*number, 0, "Meter 1 : K Factor"));
        // The user types over the value at once.
        EXPECT_EQ(dlg.InitialFocus(), dlg.NewCtrl());
        long from = -1, to = -1;
        // The whole value, 0 to its length, is selected, so the first key typed replaces it.
        dlg.NewCtrl()->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, static_cast<long>(dlg.NewCtrl()->GetValue().length()));
        // OK is the default button; the platform orders Help, Cancel, OK.
        ASSERT_NE(dlg.OkButton(), nullptr);
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.OkButton());
        wxWindow* cancel = dlg.FindWindow(wxID_CANCEL);
        wxWindow* help = dlg.FindWindow(wxID_HELP);
        ASSERT_TRUE(cancel && help);
        EXPECT_LT(help->GetPosition().x, cancel->GetPosition().x);
        EXPECT_LT(cancel->GetPosition().x, dlg.OkButton()->GetPosition().x);

        // Enter in the field applies the value.
        const int answer = RunWith(dlg, [&dlg] {
            dlg.NewCtrl()->SetValue("42.5");
            PressEnterIn(dlg.NewCtrl());
        });
        EXPECT_EQ(answer, wxID_OK);
        EXPECT_EQ(dlg.Fields().newText, "42.5");
    }
    {
        // A refused value keeps the dialog open on Enter; Escape cancels.
        CParamEditDlg dlg(&t.Frame(), *number, MakeEditFields(*number, 0, "Meter 1 : K Factor"));
        t.messages.Clear();
        bool stillOpen = false;
        // stillOpen is read between the refused Enter and the Escape. Escape then ends the loop
        // with wxID_CANCEL.
        const int answer = RunWith(dlg, [&] {
            dlg.NewCtrl()->SetValue("abc");
            PressEnterIn(dlg.NewCtrl());
            stillOpen = dlg.IsModal();
            PressEscape(dlg);
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(answer, wxID_CANCEL);
        ASSERT_EQ(t.messages.Requests().size(), 1u);
        EXPECT_EQ(t.messages.Requests()[0].text, "Value not valid");
    }

    // The other dialogs start on their value too.
    auto e = MakeParam(kTypeInteger, "units");
    e->flags = kParamEnumerated;
    e->maximum = 2;
    for (const char* text : {"GPM", "LPM"}) e->AddEnumText(text);
    CParamEditDlg enumDlg(&t.Frame(), *e, MakeEditFields(*e, 0, "System : Units"));
    EXPECT_EQ(enumDlg.InitialFocus(), enumDlg.EnumCtrl());
    EXPECT_EQ(enumDlg.GetDefaultItem(), enumDlg.OkButton());
    auto alarm = MakeParam(kTypeInteger, "overrun_alarm");
    CAlarmBitmapDlg bits(&t.Frame(), *alarm, MakeEditFields(*alarm, 0, "System : Overrun"));
    EXPECT_EQ(bits.InitialFocus(), bits.BitBox(0));
    EXPECT_EQ(bits.GetDefaultItem(), bits.OkButton());
}

TEST(EditDialogs, AnOctetAbove255IsRefusedAtItsField) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto ip = MakeParam(kTypeIPv4, "ip_addr");
    ip->SetValue("192.168.0.1", 0);
    CParamEditIPDlg dlg(&t.Frame(), *ip, MakeEditFields(*ip, 0, "Communications : IP Address"));
    EXPECT_EQ(dlg.InitialFocus(), dlg.NewField(0));
    EXPECT_EQ(dlg.GetDefaultItem(), dlg.OkButton());

    // An octet above 255, an empty field and a non-number each give the same message. Focus moves
    // to field 2, and its text is selected in full: 3 characters for "300", 2 for "1a" and 0 for
    // the empty field.
    for (const char* bad : {"300", "", "1a"}) {
        SCOPED_TRACE(bad);
        t.messages.Clear();
        dlg.NewField(2)->SetValue(bad);
        EXPECT_FALSE(dlg.TransferDataFromWindow());
        ASSERT_EQ(t.messages.Requests().size(), 1u);
        EXPECT_EQ(t.messages.Requests()[0].text, "Enter a number from 0 to 255");
        // The field that holds the wrong number is the one to correct.
        EXPECT_EQ(dlg.InitialFocus(), dlg.NewField(2));
        long from = -1, to = -1;
        dlg.NewField(2)->GetSelection(&from, &to);
        EXPECT_EQ(to - from, static_cast<long>(std::string(bad).size()));
    }
    // 255 is accepted, so the range is inclusive. The same dialog stays usable after the refusals.
    dlg.NewField(2)->SetValue("255");
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(dlg.Fields().newText, "192.168.255.1");

    // Enter in an octet accepts the address as OK would.
    EXPECT_EQ(RunWith(dlg,
                      [&dlg] {
                          dlg.NewField(2)->SetValue("7");
                          dlg.NewField(3)->SetValue("9");
                          PressEnterIn(dlg.NewField(3));
                      }),
              wxID_OK);
    EXPECT_EQ(dlg.Fields().newText, "192.168.7.9");

    auto products = MakeParam(kTypeInteger, "inj_prods");
    CProductBitmapDlg productDlg(&t.Frame(), *products, MakeEditFields(*products, 0, "Injector 1 : Products"));
    Shoot(productDlg, "edit_product_bits");
    auto alarm = MakeParam(kTypeInteger, "overrun_alarm");
    alarm->SetValue("37", 0);
    CAlarmBitmapDlg alarmDlg(&t.Frame(), *alarm, MakeEditFields(*alarm, 0, "System : Overrun"));
    Shoot(alarmDlg, "edit_alarm_bits");
    auto text = MakeParam(kTypeText, "site_name");
    text->maximum = 20;
    text->SetValue("North Gate", 0);
    CParamEditDlg textDlg(&t.Frame(), *text, MakeEditFields(*text, 0, "System : Site Name"));
    Shoot(textDlg, "edit_text");
}

TEST(ConfigWindow, TreeShowsWholeNamesAndRemembersTheUsersWidth) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    // The frame is sized before the window opens, so that the tree pane's starting width is worked
    // out against 1280 pixels.
    t.Frame().SetSize(0, 0, 1280, 800);
    t.Pump();
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    wxTreeCtrl* tree = w.tree->Tree();
    CChildFrame* frame = w.list->ChildFrame();
    t.Pump();
    EXPECT_GE(frame->TreePaneWidth(), w.tree->WidthForItems());
    // With every branch open, each item's text ends inside the pane.
    tree->ExpandAll();
    t.Pump();
    int items = 0;
    for (wxTreeItemId item = tree->GetFirstVisibleItem(); item.IsOk(); item = tree->GetNextVisible(item)) {
        wxRect r;
        // GetBoundingRect with textOnly true fails for items that are not laid out, and those are
        // skipped. The count below shows that enough items were checked.
        if (!tree->GetBoundingRect(item, r, true)) continue;
        EXPECT_LE(r.GetRight(), frame->TreePaneWidth()) << tree->GetItemText(item);
        ++items;
    }
    EXPECT_GT(items, 10);

    // The user drags the sash: later windows open at that width.
    wxSplitterWindow* splitter = frame->Splitter();
    // SetSashPosition sends no change event of its own, so the event the user's drag would bring
    // is built and sent by hand. The width is then saved for the reopen.
    splitter->SetSashPosition(333);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, splitter);
    moved.SetSashPosition(333);
    splitter->GetEventHandler()->ProcessEvent(moved);
    Close(t, doc);
    Window again = OpenSynthetic(t, doc);
    ASSERT_NE(again.list, nullptr);
    t.Pump();
    EXPECT_EQ(again.list->ChildFrame()->TreePaneWidth(), 333);
    Close(t, doc);
}

TEST(ConfigWindow, GroupsShowAHintAndCutCellsTheirWholeText) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    SyntheticDoc* doc = nullptr;
    Window w = OpenSynthetic(t, doc);
    ASSERT_NE(w.list, nullptr);
    Select(w.tree, "Arm 1");
    EXPECT_EQ(w.list->List()->GetItemCount(), 0);
    // An empty group node gets a hint that names it. A subdirectory with rows shows no hint.
    EXPECT_NE(w.list->HintText().Find("Arm 1"), wxNOT_FOUND) << w.list->HintText();
    Select(w.tree, "User Alarms");
    EXPECT_TRUE(w.list->HintText().empty());

    wxListCtrl* list = w.list->List();
    const wxString whole = list->GetItemText(0, CParamListView::kColumnDescription);
    ASSERT_FALSE(whole.empty());
    // At 30 pixels the description is cut, so CutCellText returns the whole text. At 600 pixels
    // nothing is cut and it returns empty, as it does for a row past the end, such as 9999.
    list->SetColumnWidth(CParamListView::kColumnDescription, 30);
    EXPECT_EQ(w.list->CutCellText(0, CParamListView::kColumnDescription), whole);
    list->SetColumnWidth(CParamListView::kColumnDescription, 600);
    EXPECT_TRUE(w.list->CutCellText(0, CParamListView::kColumnDescription).empty());
    EXPECT_TRUE(w.list->CutCellText(9999, CParamListView::kColumnDescription).empty());
    Close(t, doc);
}
