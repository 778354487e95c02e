// The report editor's dialogs under a virtual display, driven through their
// handlers and controls.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BuiltTemplate.h"
#include "model/Dictionary.h"
#include "reports/DataItemChoice.h"
#include "reports/ui/CReportItemDlg.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "ui/WxTestEnvironment.h"
#include "base/Messages.h"
#include "base/ui/CFindDialog.h"

using namespace ferrolyn;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ferrolyn::test::WxTestEnvironment);

void Pump() {
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

struct BrowseBench {
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    DataItemChoice choice = DataItemChoice::Build(dict, kEditorMaskReports);
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};

    const ColumnInfo* TableOf(const ColumnInfo* column) const {
        for (const ColumnInfo* t : choice.tables)
            if (t->tableId == column->tableId) return t;
        return nullptr;
    }
    const ColumnInfo* Column(const std::string& table) const {
        for (const auto& columns : choice.columns)
            for (const ColumnInfo* c : columns)
                if (c->tableName == table && c->maxRows != 1) return c;
        return nullptr;
    }
};

wxTreeItemId ItemOf(wxTreeCtrl* tree, const std::string& table, const std::string& column) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId t = tree->GetFirstChild(tree->GetRootItem(), cookie); t.IsOk(); t = tree->GetNextSibling(t)) {
        if (tree->GetItemText(t) != wxString::FromUTF8(table)) continue;
        wxTreeItemIdValue inner;
        for (wxTreeItemId c = tree->GetFirstChild(t, inner); c.IsOk(); c = tree->GetNextSibling(c))
            if (tree->GetItemText(c) == wxString::FromUTF8(column)) return c;
    }
    return {};
}

// Runs a find request as the find dialog's Find or Find Next button does.
void Find(CFindDialog* find, const std::string& text, bool next) {
    find->SearchBox()->SetValue(wxString::FromUTF8(text));
    if (next)
        find->PressFindNext();
    else
        find->PressFind();
    Pump();
}

TEST(DataItemDialog, OpensOnTheGivenInstanceAndReturnsItsRecord) {
    BrowseBench b;
    const ColumnInfo* meter = b.Column("meter_config");
    ASSERT_NE(meter, nullptr);
    // Arm 2, meter 3: the report dialog shows the meter within its arm.
    const int row = b.dict.GetFlatRecordIndex("meter_config", 2, {0, 2, 3});
    auto* dlg = new CReportParamBrowseDlg(nullptr, b.choice, b.dict, meter, row, 1, false);
    EXPECT_EQ(dlg->GetTitle(), "Select Data Item");
    EXPECT_EQ(dlg->Tree()->GetItemText(dlg->Tree()->GetSelection()), wxString::FromUTF8(meter->displayName));
    EXPECT_FALSE(dlg->OffsetCtrl(0)->IsShown());
    EXPECT_TRUE(dlg->OffsetCtrl(1)->IsShown());
    EXPECT_EQ(dlg->OffsetCtrl(1)->GetValue(), "3");
    EXPECT_EQ(dlg->OffsetLabel(1)->GetLabel(), "Meter #: (1 - 6)");

    dlg->OffsetCtrl(1)->ChangeValue("7");
    EXPECT_FALSE(dlg->Accept());
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_EQ(b.messages.Texts()[0], "Invalid value entered for Meter #:\nValue too large.");

    dlg->OffsetCtrl(1)->ChangeValue("5");
    ASSERT_TRUE(dlg->Accept());
    EXPECT_EQ(dlg->Selected(), meter);
    EXPECT_EQ(dlg->Row(), 5);
    dlg->Destroy();
    Pump();
}

TEST(DataItemDialog, ChoosingAnotherColumnResetsTheOffsets) {
    BrowseBench b;
    const ColumnInfo* meter = b.Column("meter_config");
    ASSERT_NE(meter, nullptr);
    auto* dlg = new CReportParamBrowseDlg(nullptr, b.choice, b.dict, nullptr, 1, 1, true);
    // Without a column to show, no offset is asked for.
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(dlg->OffsetCtrl(k)->IsShown());

    // Select the meter column through the tree, as a click does.
    const wxTreeItemId item = ItemOf(dlg->Tree(), b.TableOf(meter)->label, meter->displayName);
    ASSERT_TRUE(item.IsOk());
    dlg->Tree()->SelectItem(item);
    Pump();
    EXPECT_TRUE(dlg->OffsetCtrl(0)->IsShown());
    EXPECT_TRUE(dlg->OffsetCtrl(1)->IsShown());
    EXPECT_EQ(dlg->OffsetCtrl(0)->GetValue(), "1");
    EXPECT_EQ(dlg->OffsetLabel(0)->GetLabel(), "Arm #: (1 - 6)");
    dlg->OffsetCtrl(0)->ChangeValue("2");
    dlg->OffsetCtrl(1)->ChangeValue("6");
    ASSERT_TRUE(dlg->Accept());
    EXPECT_EQ(dlg->Row(), b.dict.GetFlatRecordIndex("meter_config", 2, {0, 2, 6}));
    EXPECT_TRUE(dlg->HasArmDimension());

    // A table item stands for no column: no offsets, and no column chosen.
    dlg->Tree()->SelectItem(dlg->Tree()->GetItemParent(item));
    Pump();
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(dlg->OffsetCtrl(k)->IsShown());
    ASSERT_TRUE(dlg->Accept());
    EXPECT_EQ(dlg->Selected(), nullptr);
    dlg->Destroy();
    Pump();
}

// A report file stores instance 0 for an arm column of a table of one
// dimension (the controller prints the arm the report runs on): the report's
// dialog offers no instance for it, the equation editor's (whose file keeps
// the instance) still does.
TEST(DataItemDialog, AReportIsOfferedNoInstanceItsFileWouldNotKeep) {
    BrowseBench b;
    const ColumnInfo* allowed = nullptr;
    for (const auto& columns : b.choice.columns)
        for (const ColumnInfo* c : columns)
            if (c->tableName == "recipe_config" && c->columnName == "rcp_arm_1_allowed") allowed = c;
    ASSERT_NE(allowed, nullptr);
    const int row = 7;
    auto* report = new CReportParamBrowseDlg(nullptr, b.choice, b.dict, allowed, row, 1, false, true);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(report->OffsetCtrl(k)->IsShown()) << k;
    ASSERT_TRUE(report->Accept());
    EXPECT_EQ(report->Selected(), allowed);
    EXPECT_EQ(report->Row(), 0);
    report->Destroy();

    auto* equation = new CReportParamBrowseDlg(nullptr, b.choice, b.dict, allowed, row, 1, false, false);
    EXPECT_TRUE(equation->OffsetCtrl(1)->IsShown());
    EXPECT_EQ(equation->OffsetCtrl(1)->GetValue(), "7");
    ASSERT_TRUE(equation->Accept());
    EXPECT_EQ(equation->Row(), 7);
    equation->Destroy();
    Pump();
}

TEST(DataItemDialog, SearchWalksTheTreeAndKeepsOneFindDialog) {
    BrowseBench b;
    auto* dlg = new CReportParamBrowseDlg(nullptr, b.choice, b.dict, nullptr, 1, 1, false);
    dlg->OnSearch();
    CFindDialog* find = dlg->FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_FALSE(find->BackwardButton()->IsEnabled());
    EXPECT_FALSE(find->FromCursorBox()->IsEnabled());
    find->Hide();
    dlg->OnSearch();
    EXPECT_EQ(dlg->FindDialog(), find);
    EXPECT_TRUE(find->IsShown());

    // Every item whose text holds "Meter", in the tree's depth-first order:
    // Find takes the first, each Find Next the one after, then none is left.
    std::vector<wxTreeItemId> expected;
    wxTreeCtrl* tree = dlg->Tree();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId t = tree->GetFirstChild(tree->GetRootItem(), cookie); t.IsOk(); t = tree->GetNextSibling(t)) {
        if (tree->GetItemText(t).Contains("Meter")) expected.push_back(t);
        wxTreeItemIdValue inner;
        for (wxTreeItemId c = tree->GetFirstChild(t, inner); c.IsOk(); c = tree->GetNextSibling(c))
            if (tree->GetItemText(c).Contains("Meter")) expected.push_back(c);
    }
    ASSERT_GE(expected.size(), 2u);
    for (size_t i = 0; i < expected.size(); ++i) {
        Find(find, "Meter", i > 0);
        ASSERT_EQ(dlg->LastFound(), expected[i]) << i;
        EXPECT_EQ(tree->GetSelection(), expected[i]);
    }
    EXPECT_TRUE(b.messages.Texts().empty());
    Find(find, "Meter", true);
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    // Find starts from the top again.
    Find(find, "Meter", false);
    EXPECT_EQ(dlg->LastFound(), expected[0]);

    b.messages.Clear();
    Find(find, "no such text anywhere 123", false);
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_EQ(b.messages.Texts()[0], "Text Not Found");
    dlg->Destroy();
    Pump();
}

// Both item dialogs ask the program's help from their Help button, the
// advanced one past the item dialog that opens it.
TEST(ReportItemDialogs, HelpAsksTheProgramsHelp) {
    BrowseBench b;
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    int helps = 0;
    main->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++helps; }, wxID_HELP);
    ReportLayout layout;
    ReportItemFields fields;
    {
        CReportItemDlg item(main, b.choice, b.dict, layout, nullptr, fields);
        CReportItemAdvancedDlg advanced(&item, b.choice, b.dict, fields);
        for (wxDialog* dlg : std::initializer_list<wxDialog*>{&item, &advanced}) {
            auto* help = dynamic_cast<wxButton*>(dlg->FindWindow(wxID_HELP));
            ASSERT_NE(help, nullptr) << dlg->GetTitle();
            EXPECT_TRUE(help->IsShown());
            EXPECT_EQ(help->GetLabelText(), "Help");
            wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
            click.SetEventObject(help);
            help->GetEventHandler()->ProcessEvent(click);
        }
    }
    EXPECT_EQ(helps, 2);
    main->Destroy();
    Pump();
}

}  // namespace
