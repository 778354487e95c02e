#pragma once
// "Communications Port Settings": baud rate and data format of one serial
// port, edited on the caller's port state (changed only on OK).
#include <wx/dialog.h>

#include "link/PortState.h"

class wxComboBox;

namespace ferrolyn {

class CCommSetupDlg : public wxDialog {
public:
    static constexpr int kBaudBoxId = 1002;
    static constexpr int kFormatBoxId = 1003;

    CCommSetupDlg(wxWindow* parent, int comNumber, PortState& state);

    // OK's work: the chosen entries go into the state.
    void ApplySettings();

    wxComboBox* BaudBox() const { return baud_; }
    wxComboBox* FormatBox() const { return format_; }

private:
    PortState& state_;
    wxComboBox* baud_ = nullptr;
    wxComboBox* format_ = nullptr;
};

}  // namespace ferrolyn
