#pragma once
// The window of a driver database: a list of the cards, one row each, and
// an empty last row through which a card is added. Enter or a double-click
// edits, Clear or "." deletes, the clipboard moves cards between documents,
// Find searches and the list prints.
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <vector>

#include "document/ui/CAuxView.h"
#include "base/ui/CFindDialog.h"

namespace ferrolyn {

class CDriverDBDoc;
class CDriverDBEditDlg;
class FindRequestEvent;

class CDriverDBView : public CAuxView {
public:
    CDriverDBView() = default;
    ~CDriverDBView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // Every notification refills the list: the HID numbers are computed
    // anew from the raw card data, and the new-card row takes the focus.
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    wxPrintout* OnCreatePrintout() override;

    CDriverDBDoc* GetDocument() const;
    wxListCtrl* List() const { return list_; }

    // Edits the card of the row, or adds one at the new-card row. True
    // when the dialog ran (OK or Cancel): the document is then modified.
    bool EditCard(size_t row);

    // The commands.
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditFind();
    // A find request of this view's find dialog.
    void OnFindRequest(FindRequestEvent& event);

    // The focused row and the selected rows, ascending.
    std::optional<size_t> FocusedRow() const;
    std::vector<size_t> SelectedRows() const;
    // Moves the selection and the focus to one row.
    void SelectRow(size_t row);

    // Tests answer these here instead of the modal windows and the speaker.
    std::function<int(CDriverDBEditDlg&)> runEditDialog;
    std::function<void()> beep;
    std::function<int(const std::string& question)> askYesNo;

    CFindDialog* FindDialog() const { return find_; }

protected:
    // Pane 1: the focused card's place among the cards ("Card %d of %d", or
    // "%d cards" on the new-card row).
    std::optional<std::string> OwnPaneText(int pane) const override;

private:
    void SizeColumns();
    void UpdateCommand(wxUpdateUIEvent& event);
    void OnCommand(wxCommandEvent& event);
    // The selected cards to the clipboard; false when they could not go.
    bool CopySelection();
    void Beep();

    wxListCtrl* list_ = nullptr;
    // Gone with its owner when the window closes first.
    wxWeakRef<CFindDialog> find_;
    // The last position of a search, this view's own.
    int findPosition_ = 0;

    wxDECLARE_DYNAMIC_CLASS(CDriverDBView);
};

}  // namespace ferrolyn
