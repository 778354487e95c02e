/*
 * A modal picker for one data item and its instance offsets. The constructor fills a tree whose
 * root is hidden: a node for each offered table, and under it a node per column that carries a
 * ColumnData. Whenever the selected tree item changes, the column it stands for (null for a table)
 * goes to offsets_, and ShowFields copies that object's three field descriptions into the three
 * offset edits and labels. OK hands the three edit texts to offsets_.Accept. That either returns a
 * message, which is shown while the dialog stays open, or a row and product that become the
 * results. Search opens a CFindDialog whose requests walk the tree in depth-first order.
 */
#include "reports/ui/CReportParamBrowseDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/Messages.h"
#include "base/ui/CFindDialog.h"

namespace ferrolyn {
namespace {

// The tree's id is the one the selection-change binding listens on.
constexpr int kTreeId = 1090;
// Edit and label ids pair up by index k with edits_[k] and labels_[k], one pair per offset field.
constexpr std::array<int, 3> kEditIds{1021, 1006, 1007};
constexpr std::array<int, 3> kLabelIds{110, 109, 111};

// The column a tree item stands for; tables carry none.
class ColumnData : public wxTreeItemData {
public:
    // Only column items get this data, so ColumnOf returns null for a table item.
    explicit ColumnData(const ColumnInfo* column) : column(column) {}
    const ColumnInfo* column;
};

}  // namespace

CReportParamBrowseDlg::CReportParamBrowseDlg(wxWindow* parent, const DataItemChoice& choice,
                                             const Dictionary& dictionary, const ColumnInfo* select, int row,
                                             int product, bool allowArm, bool reportFile)
    : wxDialog(parent, wxID_ANY, "Select Data Item", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      choice_(choice), offsets_(dictionary, allowArm, reportFile), row_(row), product_(product) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    tree_ = new wxTreeCtrl(this, kTreeId, wxDefaultPosition, wxSize(320, 360),
                           wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    body->Add(tree_, 1, wxEXPAND | wxRIGHT, 10);

    auto* side = new wxBoxSizer(wxVERTICAL);
    // The label text here is only a default: ShowFields replaces it whenever the offsets give a
    // non-empty label.
    for (size_t k = 0; k < 3; ++k) {
        labels_[k] = new wxStaticText(this, kLabelIds[k], "Offset #: (1 - 99)");
        edits_[k] = new wxTextCtrl(this, kEditIds[k], "0", wxDefaultPosition, wxSize(80, -1));
        side->Add(labels_[k], 0, wxBOTTOM, 2);
        side->Add(edits_[k], 0, wxBOTTOM, 10);
    }
    side->AddStretchSpacer();
    side->Add(new wxButton(this, ID_EDIT_FIND, "&Search"), 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);
    body->Add(side, 0, wxEXPAND);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    // Fitting happens while every field is shown, so the dialog's size has room for all three
    // before they are hidden.
    SetSizerAndFit(top);

    for (size_t k = 0; k < 3; ++k) {
        labels_[k]->Hide();
        edits_[k]->Hide();
    }

    // The root is hidden, so the tables appear as top-level items. The loop stops at whichever is
    // shorter, the tables or the column lists.
    const wxTreeItemId root = tree_->AddRoot(wxString());
    wxTreeItemId start;
    for (size_t t = 0; t < choice_.tables.size() && t < choice_.columns.size(); ++t) {
        const wxTreeItemId tableItem = tree_->AppendItem(root, ToWx(choice_.tables[t]->label));
        for (const ColumnInfo* column : choice_.columns[t]) {
            const wxTreeItemId item =
                tree_->AppendItem(tableItem, ToWx(column->displayName), -1, -1, new ColumnData(column));
            // The match is by table and column name, not by pointer. If several columns match, the
            // last one wins.
            if (select && column->columnName == select->columnName && column->tableName == select->tableName)
                start = item;
        }
    }

    Bind(wxEVT_TREE_SEL_CHANGED, &CReportParamBrowseDlg::OnSelectionChanged, this, kTreeId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (Accept()) EndModal(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, ID_EDIT_FIND);
    Bind(FERROLYN_EVT_FIND_REQUEST, &CReportParamBrowseDlg::OnFindRequest, this);

    tree_->SetFocus();
    if (start.IsOk()) {
        tree_->SelectItem(start);
        // The event may not come from a programmatic selection on every port.
        if (offsets_.Column() != ColumnOf(start)) {
            offsets_.Select(ColumnOf(start));
        }
        tree_->EnsureVisible(start);
        offsets_.Preset(row_, product_);
        selected_ = ColumnOf(start);
    } else {
        // With no starting column, offsets_ is told there is none, so the fields ShowFields shows
        // are those for no column.
        offsets_.Select(nullptr);
    }
    ShowFields();
}

// Invalid items and table items both give null.
const ColumnInfo* CReportParamBrowseDlg::ColumnOf(const wxTreeItemId& item) const {
    if (!item.IsOk()) return nullptr;
    auto* data = dynamic_cast<ColumnData*>(tree_->GetItemData(item));
    return data ? data->column : nullptr;
}

void CReportParamBrowseDlg::OnSelectionChanged(wxTreeEvent& event) {
    offsets_.Select(ColumnOf(event.GetItem()));
    ShowFields();
}

// ChangeValue fills the edits without sending text events. A field whose label is empty keeps the
// label it had. Layout runs after the show/hide calls so the side column closes up.
void CReportParamBrowseDlg::ShowFields() {
    const auto& fields = offsets_.Fields();
    for (size_t k = 0; k < 3; ++k) {
        const OffsetField& field = fields[k];
        edits_[k]->ChangeValue(ToWx(field.text));
        edits_[k]->SetMaxLength(field.maxLength);
        edits_[k]->Enable(field.inUse);
        if (!field.label.empty()) labels_[k]->SetLabel(ToWx(field.label));
        labels_[k]->Show(field.shown);
        edits_[k]->Show(field.shown);
    }
    Layout();
}

// All three texts are read, hidden fields included; offsets_ decides which of them count.
bool CReportParamBrowseDlg::Accept() {
    std::array<std::string, 3> texts;
    for (size_t k = 0; k < 3; ++k) texts[k] = ToUtf8(edits_[k]->GetValue());
    const DataItemOffsets::Outcome out = offsets_.Accept(texts);
    if (!out.message.empty()) {
        ShowMessage(out.message);
        return false;
    }
    // The results change only on success, so a refused OK leaves the earlier row and product in
    // place.
    selected_ = ColumnOf(tree_->GetSelection());
    row_ = out.row;
    product_ = out.product;
    return true;
}

void CReportParamBrowseDlg::OnSearch() {
    // The dialog is made on the first search and reused; as a child it goes when this dialog goes.
    if (!find_) {
        find_ = new CFindDialog(this);
        // The tree is searched forward from its top or the last hit only.
        find_->BackwardButton()->Enable(false);
        find_->FromCursorBox()->Enable(false);
    }
    find_->Present();
}

// Returns the item after this one in depth-first order: its first child, else the next sibling of
// the item or of its nearest ancestor that has one. After the last column of the last table it
// returns an invalid id. For example, the last column of table 1 is followed by table 2.
wxTreeItemId CReportParamBrowseDlg::NextInTree(const wxTreeItemId& item) const {
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = tree_->GetFirstChild(item, cookie);
    if (child.IsOk()) return child;
    const wxTreeItemId root = tree_->GetRootItem();
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = tree_->GetItemParent(at)) {
        const wxTreeItemId next = tree_->GetNextSibling(at);
        if (next.IsOk()) return next;
    }
    return {};
}

void CReportParamBrowseDlg::OnFindRequest(FindRequestEvent& event) {
    CFindDialog* dialog = event.Dialog();
    const int request = event.Request();
    // Opening the find dialog starts no search.
    if (request == FIND_OPENED || !dialog) return;
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
    wxTreeItemId at;
    // Without an earlier hit every request starts at the top. FIND_NEXT starts after the last hit,
    // and any other request tests the last hit again. Table labels are searched as well as
    // columns.
    if (request == FIND_FROM_START || !lastFound_.IsOk())
        at = first;
    else if (request == FIND_NEXT)
        at = NextInTree(lastFound_);
    else
        at = lastFound_;
    // The search does not wrap. On reaching the end the message is shown and lastFound_ keeps the
    // earlier hit.
    for (; at.IsOk(); at = NextInTree(at)) {
        if (dialog->MatchText(ToUtf8(tree_->GetItemText(at)))) {
            tree_->EnsureVisible(at);
            tree_->SelectItem(at);
            lastFound_ = at;
            return;
        }
    }
    ShowMessage("Text Not Found");
}

}  // namespace ferrolyn
