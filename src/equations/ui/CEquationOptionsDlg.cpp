/*
 * Builds the equation-set options dialog, with a name field and a disable-all check box filled
 * from the constructor's arguments. After the dialog returns OK, the caller reads the values back
 * through Name and DisableAll, which read the controls directly.
 */
#include "equations/ui/CEquationOptionsDlg.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/WxText.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

constexpr int kNameEdit = 2042;
constexpr int kDisableAllCheck = 2043;

}  // namespace

CEquationOptionsDlg::CEquationOptionsDlg(wxWindow* parent, const std::string& name, bool disableAll)
    : wxDialog(parent, wxID_ANY, "Equation Set Options") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, "Equation Set Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    name_ = new wxTextCtrl(this, kNameEdit, ToWx(name), wxDefaultPosition, wxSize(260, -1));
    row->Add(name_, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    disableAll_ = new wxCheckBox(this, kDisableAllCheck, "Disable all initially at download");
    disableAll_->SetValue(disableAll);
    top->Add(disableAll_, 0, wxLEFT | wxRIGHT, 10);
    // The standard sizer supplies OK and Cancel with wxID_OK and wxID_CANCEL, and the caller
    // compares the dialog's answer against these ids.
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, name_);
    SetHelpText("420");
    CentreOnParent();
}

// The name is returned as typed, converted to UTF-8.
std::string CEquationOptionsDlg::Name() const { return ToUtf8(name_->GetValue()); }

bool CEquationOptionsDlg::DisableAll() const { return disableAll_->GetValue(); }

}  // namespace ferrolyn
