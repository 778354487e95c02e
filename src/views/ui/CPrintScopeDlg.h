#pragma once
// The choice before a configuration window's print dialog: the selected
// directory or all of them. The print dialog of the desktop has no
// "Selection" of its own to offer.
#include <wx/dialog.h>

class wxRadioButton;

namespace ferrolyn {

class CPrintScopeDlg : public wxDialog {
public:
    explicit CPrintScopeDlg(wxWindow* parent);
    // "Selected directory" (chosen at the start) or "All directories".
    bool SelectedOnly() const;
    void SelectAll(bool all);
    wxRadioButton* SelectedButton() const { return selected_; }
    wxRadioButton* AllButton() const { return all_; }

private:
    wxRadioButton* selected_;
    wxRadioButton* all_;
};

}  // namespace ferrolyn
