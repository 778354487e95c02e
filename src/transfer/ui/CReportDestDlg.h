#pragma once
// "Select Report": one of the controller's five report slots, for a pull, a
// push or a conversion.
#include <wx/dialog.h>

class wxRadioButton;

namespace ferrolyn {

class CReportDestDlg : public wxDialog {
public:
    static constexpr int kSlots = 5;

    explicit CReportDestDlg(wxWindow* parent, int slot = 1);

    // The chosen slot, 0 to 4; read from the buttons on OK.
    int Slot() const { return slot_; }
    void SetSlot(int slot);
    wxRadioButton* SlotButton(int slot) const { return buttons_[slot]; }

    bool TransferDataFromWindow() override;

private:
    int slot_;
    wxRadioButton* buttons_[kSlots] = {};
};

}  // namespace ferrolyn
