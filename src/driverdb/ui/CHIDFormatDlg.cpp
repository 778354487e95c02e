#include "driverdb/ui/CHIDFormatDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "driverdb/HidCardData.h"

namespace ferrolyn {

namespace {

wxTextCtrl* NumberColumn(wxWindow* parent, wxSizer* row, const char* label, int* value, int max, bool readOnly,
                         const wxFont& font) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxBOTTOM, 4);
    wxIntegerValidator<int> validator(value);
    validator.SetRange(0, max);
    auto* ctrl = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(110, -1),
                                readOnly ? wxTE_READONLY : 0, validator);
    if (font.IsOk()) ctrl->SetFont(font);
    column->Add(ctrl, 0, wxEXPAND);
    row->Add(column, 1, wxALL, 8);
    return ctrl;
}

}  // namespace

CHIDFormatDlg::CHIDFormatDlg(wxWindow* parent, const std::string& cardData, const wxFont& font)
    : wxDialog(parent, wxID_ANY, "HID Card Data Encoding"), cardData_(cardData) {
    const HidCardData d = DecodeCardData(cardData_);
    header_ = d.header;
    facility_ = d.facility;
    card_ = d.card;

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    headerCtrl_ = NumberColumn(this, row, "Extended Code: (0-4095)", &header_, 4095, true, font);
    facilityCtrl_ = NumberColumn(this, row, "Facility Code: (0-255)", &facility_, 255, false, font);
    cardCtrl_ = NumberColumn(this, row, "Card #: (0-65535)", &card_, 65535, false, font);
    top->Add(row, 0, wxEXPAND | wxALL, 4);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    TransferDataToWindow();
    Bind(wxEVT_BUTTON, &CHIDFormatDlg::OnOK, this, wxID_OK);
}

bool CHIDFormatDlg::Accept() {
    if (!Validate() || !TransferDataFromWindow()) return false;
    header_ = HidHeader(facility_, card_);
    cardData_ = EncodeCardData(facility_, card_);
    return true;
}

void CHIDFormatDlg::OnOK(wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
}

}  // namespace ferrolyn
