// Copy in one configuration window and paste into another through the real
// clipboard, driven through the tree's command handlers under a display.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <filesystem>

#include "model/ValueRules.h"
#include "ConfigFixture.h"
#include "FrameTestApp.h"
#include "resources/CommandIds.h"
#include "frame/ui/CMainFrame.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"
#include "views/ui/ConfigClipboardUi.h"
#include "views/ui/ConfigDataOf.h"

using namespace ferrolyn;

namespace {

CDirectoryView* TreeOf(wxDocument* doc) {
    auto* list = doc ? dynamic_cast<CParamListView*>(doc->GetFirstView()) : nullptr;
    return list ? list->TreeView() : nullptr;
}

void Select(CDirectoryView* tree, const std::string& text, const std::string& under) {
    wxTreeItemId item = tree->FindItem(wxString::FromUTF8(text.c_str()), tree->FindItem(wxString::FromUTF8(under.c_str())));
    ASSERT_TRUE(item.IsOk()) << text;
    tree->SelectItem(item);
}

bool Enabled(CDirectoryView* tree, int id) {
    wxUpdateUIEvent e(id);
    if (id == ID_EDIT_COPY) tree->OnUpdateEditCopy(e);
    else tree->OnUpdateEditPaste(e);
    return e.GetEnabled();
}

void Command(CDirectoryView* tree, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    if (id == ID_EDIT_COPY) tree->OnEditCopy(e);
    else tree->OnEditPaste(e);
}

TEST(ClipboardWindows, CopyInOneDocumentPasteIntoAnother) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    wxDocument* docA = t.NewConfigDocument();
    wxDocument* docB = t.NewConfigDocument();
    ASSERT_NE(docA, nullptr);
    ASSERT_NE(docB, nullptr);
    ConfigDocument* a = ConfigDataOf(docA);
    ConfigDocument* b = ConfigDataOf(docB);
    ASSERT_TRUE(a && a->GetFirstDirectory() && b && b->GetFirstDirectory());
    CDirectoryView* treeA = TreeOf(docA);
    CDirectoryView* treeB = TreeOf(docB);
    ASSERT_TRUE(treeA && treeB);

    CDirectory* pulseA = test::Dir(*a, "pulse_in_config");
    CDirectory* pulseB = test::Dir(*b, "pulse_in_config");
    CSubdirectory* source = pulseA->GetSubdirectory(2);
    // Values each parameter takes: the paste refuses what no edit dialog would.
    std::vector<std::string> values;
    int k = 0;
    for (CParam* p = source->GetFirstParam(); p && k < source->GetParamCount(); p = p->GetNext(), ++k) {
        std::string value = p->GetDataType() == kTypeText ? "Gate " + std::to_string(k) : std::to_string(k);
        if (!CheckParamValue(*p, value).ok) value = std::to_string(static_cast<int>(p->GetMinimum()));
        p->SetValue(value, 2);
        values.push_back(value);
    }
    const int count = k;

    // Something else on the clipboard first: paste stays off.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("plain text"));
        wxTheClipboard->Close();
    }
    EXPECT_FALSE(CheckClipboardNow());

    Select(treeA, source->Name(), pulseA->DisplayName());
    ASSERT_TRUE(Enabled(treeA, ID_EDIT_COPY));
    Command(treeA, ID_EDIT_COPY);
    t.Pump();
    EXPECT_TRUE(CheckClipboardNow());

    // The tree's context menu asks the tree window, as a popup menu does:
    // with the list pane active (just after an edit) it still shows the
    // tree's states.
    auto* listA = dynamic_cast<CParamListView*>(docA->GetFirstView());
    ASSERT_NE(listA, nullptr);
    listA->Activate(true);
    for (int id : {int(ID_EDIT_COPY), int(ID_EDIT_PASTE)}) {
        wxUpdateUIEvent fromMenu(id);
        fromMenu.SetEventObject(treeA->Tree());
        treeA->Tree()->ProcessWindowEvent(fromMenu);
        EXPECT_TRUE(fromMenu.GetSetEnabled() && fromMenu.GetEnabled()) << id;
    }

    // The source document goes; its data stays on the clipboard.
    docA->Modify(false);
    t.Docs().CloseDocument(docA, true);
    t.Pump();

    // Another table refuses the paste.
    CDirectory* pulseOutB = test::Dir(*b, "pulse_out_config");
    Select(treeB, pulseOutB->GetSubdirectory(0)->Name(), pulseOutB->DisplayName());
    EXPECT_FALSE(Enabled(treeB, ID_EDIT_PASTE));

    docB->Modify(false);
    Select(treeB, pulseB->GetSubdirectory(5)->Name(), pulseB->DisplayName());
    ASSERT_TRUE(Enabled(treeB, ID_EDIT_PASTE));
    Command(treeB, ID_EDIT_PASTE);
    t.Pump();
    EXPECT_TRUE(docB->IsModified());
    k = 0;
    CSubdirectory* target = pulseB->GetSubdirectory(5);
    for (CParam* p = target->GetFirstParam(); p && k < count; p = p->GetNext(), ++k)
        EXPECT_EQ(p->GetValue(5), values[static_cast<size_t>(k)]) << p->ColumnName();
    EXPECT_TRUE(t.messages.Texts().empty()) << t.messages.Texts().front();

    // Pasted anyway on another table: the message, and no change.
    t.messages.Clear();
    Select(treeB, pulseOutB->GetSubdirectory(0)->Name(), pulseOutB->DisplayName());
    const std::string before = pulseOutB->GetFirstSubdirectory()->GetFirstParam()->GetValue(0);
    Command(treeB, ID_EDIT_PASTE);
    ASSERT_EQ(t.messages.Texts().size(), 1u);
    EXPECT_EQ(t.messages.Texts().front(),
              "The paste operation cannot be completed, clipboard data invalid for this destination.");
    EXPECT_EQ(pulseOutB->GetFirstSubdirectory()->GetFirstParam()->GetValue(0), before);

    // Another program's text replaces our data: the cached flag learns it
    // from the asynchronous check, and paste goes off.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("other text"));
        wxTheClipboard->Close();
    }
    Select(treeB, pulseB->GetSubdirectory(5)->Name(), pulseB->DisplayName());
    RequestClipboardCheck();
    // The answer is a round trip to the display server, which a loaded
    // machine may keep waiting for seconds.
    for (int i = 0; i < 1500 && ClipboardHasConfigData(); ++i) {
        t.Pump();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(ClipboardHasConfigData());
    EXPECT_FALSE(Enabled(treeB, ID_EDIT_PASTE));

    docB->Modify(false);
    t.Docs().CloseDocument(docB, true);
    t.Pump();
}

}  // namespace
