#pragma once
// The window of a translation document: every prompt in one row, English
// on the left and its translation on the right. Enter or a double-click
// edits a translation; Find searches both columns; Save and Save As lead an
// imported ".LGX" document to a ".tw4lang" name.
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>

#include "document/ui/CAuxView.h"
#include "base/ui/CFindDialog.h"

namespace ferrolyn {

class CTextEditDlg;
class CTranslation;
class FindRequestEvent;

class CTransView : public CAuxView {
public:
    CTransView() = default;
    ~CTransView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    // The rows are read from the document when drawn: a notification only
    // sets their count and redraws.
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;

    CTranslation* GetDocument() const;
    wxListCtrl* List() const { return list_; }

    // Edits the translation of the row. The document is modified afterwards
    // whether or not the text changed; false when nothing ran.
    bool EditEntry(size_t row);
    // The edit dialog on a text: its result, or translation on Cancel.
    std::string EditText(const std::string& english, const std::string& translation);

    // The commands.
    void OnEditFind();
    void OnFindRequest(FindRequestEvent& event);

    std::optional<size_t> FocusedRow() const;
    void SelectRow(size_t row);

    // Tests answer these here instead of the modal windows.
    std::function<int(CTextEditDlg&)> runEditDialog;

    CFindDialog* FindDialog() const { return find_; }

protected:
    // The list is not printed, copied or deleted from.
    bool CanPrint() const override { return false; }

private:

    wxListCtrl* list_ = nullptr;
    // Gone with its owner when the window closes first.
    wxWeakRef<CFindDialog> find_;
    // The last position of a search, this view's own.
    int findPosition_ = 0;

    wxDECLARE_DYNAMIC_CLASS(CTransView);
};

}  // namespace ferrolyn
