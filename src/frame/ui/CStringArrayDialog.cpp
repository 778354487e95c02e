/*
 * Builds the dialog as a single-choice list filled from the given lines, with the first line
 * preselected, plus OK and Cancel. OK and a double-click both copy the list's selection into the
 * chosen index and end with wxID_OK. Cancel leaves the index at -1.
 */
#include "frame/ui/CStringArrayDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/WxText.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

CStringArrayDialog::CStringArrayDialog(wxWindow* parent, const std::vector<std::string>& lines)
    : wxDialog(parent, wxID_ANY, "Entry Selection") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Select an entry from the list:"), 0, wxALL, 10);
    list_ = new wxListBox(this, 1024, wxDefaultPosition, wxSize(320, 160), 0, nullptr, wxLB_SINGLE);
    for (const auto& line : lines) list_->Append(ToWx(line));
    // With no lines nothing is selected, so OK records wxNOT_FOUND (-1), the same value as no
    // choice.
    if (!lines.empty()) list_->SetSelection(0);
    sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    SetDialogKeys(*this, list_);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        TakeSelection();
        EndModal(wxID_OK);
    }, wxID_OK);
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        TakeSelection();
        EndModal(wxID_OK);
    });
}

void CStringArrayDialog::TakeSelection() { selected_ = list_->GetSelection(); }

}  // namespace ferrolyn
