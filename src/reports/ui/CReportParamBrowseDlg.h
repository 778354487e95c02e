#pragma once
// "Select Data Item": a tree of the offered tables and columns, and the
// instance offsets of the chosen column. The report item dialogs and the
// equation dialog run it; they turn the result into a register:
// ParamId + row, or ParamId + row * 16 + product for batch_product_data.
#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <array>

#include "reports/DataItemChoice.h"
#include "reports/DataItemOffsets.h"

class wxStaticText;
class wxTextCtrl;

namespace ferrolyn {

class CFindDialog;
class Dictionary;
class FindRequestEvent;

class CReportParamBrowseDlg : public wxDialog {
public:
    // select: the column to show at start (null: none); row and product: the
    // instance to show for it (both 1 for a new choice). allowArm: whether
    // arm offsets may be chosen (the report dialogs pass false). reportFile:
    // the choice goes into a report file (see DataItemOffsets).
    CReportParamBrowseDlg(wxWindow* parent, const DataItemChoice& choice, const Dictionary& dictionary,
                          const ColumnInfo* select, int row = 1, int product = 1, bool allowArm = false,
                          bool reportFile = false);

    // Results, valid after OK.
    const ColumnInfo* Selected() const { return selected_; }
    int Row() const { return row_; }
    int Product() const { return product_; }
    bool HasArmDimension() const { return offsets_.HasArmDimension(); }

    // OK's work: false (with the message shown) keeps the dialog open.
    bool Accept();
    // "&Search": the find dialog, made the first time.
    void OnSearch();
    CFindDialog* FindDialog() const { return find_; }
    // The tree item selected by the last successful search.
    wxTreeItemId LastFound() const { return lastFound_; }

    wxTreeCtrl* Tree() const { return tree_; }
    wxTextCtrl* OffsetCtrl(int k) const { return edits_[static_cast<size_t>(k)]; }
    wxStaticText* OffsetLabel(int k) const { return labels_[static_cast<size_t>(k)]; }
    const DataItemOffsets& Offsets() const { return offsets_; }

private:
    const ColumnInfo* ColumnOf(const wxTreeItemId& item) const;
    void OnSelectionChanged(wxTreeEvent& event);
    void ShowFields();
    void OnFindRequest(FindRequestEvent& event);
    wxTreeItemId NextInTree(const wxTreeItemId& item) const;

    const DataItemChoice& choice_;
    DataItemOffsets offsets_;
    const ColumnInfo* selected_ = nullptr;
    int row_ = 1;
    int product_ = 1;
    wxTreeCtrl* tree_ = nullptr;
    std::array<wxTextCtrl*, 3> edits_{};
    std::array<wxStaticText*, 3> labels_{};
    CFindDialog* find_ = nullptr;  // a child: destroyed with the dialog
    // Kept per dialog: an item id of a destroyed tree means nothing.
    wxTreeItemId lastFound_;
};

}  // namespace ferrolyn
