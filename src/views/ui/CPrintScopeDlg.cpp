/*
 * Builds a dialog that asks whether to print only the selected directory or all of them. Two radio
 * buttons form one group, with "Selected directory" chosen at the start, above standard OK and
 * Cancel buttons. The accessors read or set the pair.
 */
#include "views/ui/CPrintScopeDlg.h"
#include "base/ui/DialogKeys.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace ferrolyn {

CPrintScopeDlg::CPrintScopeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Print", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Print which directories?"), 0, wxALL, 10);
    // wxRB_GROUP on the first button starts the group, so turning one button on turns the other
    // off.
    selected_ = new wxRadioButton(this, wxID_ANY, "Selected directory", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    all_ = new wxRadioButton(this, wxID_ANY, "All directories");
    selected_->SetValue(true);
    column->Add(selected_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(all_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    SetDialogKeys(*this, selected_);
    CentreOnParent();
}

// True when "Selected directory" is on. Because the two buttons form one group, false means "All
// directories".
bool CPrintScopeDlg::SelectedOnly() const { return selected_->GetValue(); }

// Both buttons are set explicitly: SelectAll(true) turns all_ on and selected_ off, and
// SelectAll(false) does the reverse.
void CPrintScopeDlg::SelectAll(bool all) {
    selected_->SetValue(!all);
    all_->SetValue(all);
}

}  // namespace ferrolyn
