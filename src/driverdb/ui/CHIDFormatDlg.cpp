/*
 * Decodes a raw card data string into an extended code, a facility code and a card number, and
 * shows them in three side-by-side number fields. On OK it encodes the checked facility and card
 * back into card data. The extended code field is read-only, and Accept recomputes it from the
 * other two with HidHeader. Header, Facility, Card and CardData hold the opening values until OK
 * succeeds, and the accepted ones after that.
 */
#include "driverdb/ui/CHIDFormatDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "driverdb/HidCardData.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"
#include "base/ui/DialogHelp.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

// Any text may be typed: a keystroke the field would not take must not
// vanish without a word, so OK checks the whole number instead.
wxTextCtrl* NumberColumn(wxWindow* parent, wxSizer* row, const char* label, int value, bool readOnly,
                         const wxFont& font) {
    // A label above a 110-pixel field; each column takes an equal share of the row's width.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxBOTTOM, 4);
    auto* ctrl = new wxTextCtrl(parent, wxID_ANY, wxString::Format("%d", value), wxDefaultPosition, wxSize(110, -1),
                                readOnly ? wxTE_READONLY : 0);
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
    headerCtrl_ = NumberColumn(this, row, "Extended Code: (0-4095)", header_, true, font);
    facilityCtrl_ = NumberColumn(this, row, "Facility Code: (0-255)", facility_, false, font);
    cardCtrl_ = NumberColumn(this, row, "Card #: (0-65535)", card_, false, font);
    top->Add(row, 0, wxEXPAND | wxALL, 4);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // The extended code is worked out from the other two: the user starts
    // in the first field that takes typing.
    SetDialogKeys(*this, facilityCtrl_);
    Bind(wxEVT_BUTTON, &CHIDFormatDlg::OnOK, this, wxID_OK);
    BindHelpButton(*this, wxID_HELP);
}

// Selecting the field's text lets the next keystrokes replace the refused value.
bool CHIDFormatDlg::Refuse(const std::string& text, wxTextCtrl* field) {
    ShowMessage(text);
    field->SetFocus();
    field->SelectAll();
    return false;
}

bool CHIDFormatDlg::Accept() {
    // The facility code is checked against 255 before the card number against 65535. The first
    // failure stops OK, and the stored values change only once both pass.
    int facility = 0, card = 0;
    std::string refusal = CheckHidField(ToUtf8(facilityCtrl_->GetValue()), 255, facility);
    if (!refusal.empty()) return Refuse(refusal, facilityCtrl_);
    refusal = CheckHidField(ToUtf8(cardCtrl_->GetValue()), 65535, card);
    if (!refusal.empty()) return Refuse(refusal, cardCtrl_);
    facility_ = facility;
    card_ = card;
    header_ = HidHeader(facility_, card_);
    cardData_ = EncodeCardData(facility_, card_);
    // The read-only field is brought up to date with the computed header.
    headerCtrl_->ChangeValue(wxString::Format("%d", header_));
    return true;
}

void CHIDFormatDlg::OnOK(wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
}

}  // namespace ferrolyn
