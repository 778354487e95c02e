/*
 * Lets the user pick one of the kSlots report slots. The constructor creates one radio button per
 * slot and checks the requested slot. SetSlot checks a button and records the slot. On OK,
 * TransferDataFromWindow reads the checked button back into slot_, which Slot returns.
 */
#include "transfer/ui/CReportDestDlg.h"
#include "base/ui/DialogKeys.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace ferrolyn {

namespace {

// The array index is the slot number, and the array size is kSlots, so labels and slots stay
// paired.
constexpr const char* kSlotTexts[CReportDestDlg::kSlots] = {
    "User Configured Report 1 - Batch Detail", "User Configured Report 1 - Transaction Report",
    "User Configured Report 2 - Batch Detail", "User Configured Report 2 - Transaction Report", "Prove Report"};

}  // namespace

CReportDestDlg::CReportDestDlg(wxWindow* parent, int slot) : wxDialog(parent, wxID_ANY, "Select Report"), slot_(slot) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < kSlots; ++i) {
        // Window ids run from 1096 to 1100; only slot 0 carries wxRB_GROUP, so all five buttons
        // form one group.
        buttons_[i] = new wxRadioButton(this, 1096 + i, kSlotTexts[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        group->Add(buttons_[i], 0, wxALL, 4);
    }
    top->Add(group, 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetSlot(slot);
    // An out-of-range slot leaves every button unchecked, and the key setup falls back to slot 0's
    // button.
    SetDialogKeys(*this, buttons_[slot >= 0 && slot < kSlots ? slot : 0]);
}

void CReportDestDlg::SetSlot(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    slot_ = slot;
    buttons_[slot]->SetValue(true);
}

// wxDialog's OK handling calls this. It always returns true, so OK always closes the dialog; with
// no button checked, slot_ keeps its earlier value.
bool CReportDestDlg::TransferDataFromWindow() {
    for (int i = 0; i < kSlots; ++i)
        if (buttons_[i]->GetValue()) slot_ = i;
    return true;
}

}  // namespace ferrolyn
