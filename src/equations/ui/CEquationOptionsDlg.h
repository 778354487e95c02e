#pragma once
// The equation set's options: its name and whether the controller starts
// with every line disabled.
#include <wx/dialog.h>

#include <string>

class wxCheckBox;
class wxTextCtrl;

namespace ferrolyn {

class CEquationOptionsDlg : public wxDialog {
public:
    CEquationOptionsDlg(wxWindow* parent, const std::string& name, bool disableAll);

    std::string Name() const;
    bool DisableAll() const;

    wxTextCtrl* NameCtrl() const { return name_; }
    wxCheckBox* DisableAllCtrl() const { return disableAll_; }

private:
    wxTextCtrl* name_ = nullptr;
    wxCheckBox* disableAll_ = nullptr;
};

}  // namespace ferrolyn
