/*
 * Builds a modal form over one card record: raw card data, a PIN and three free fields, laid out
 * as label and field pairs in two flexible grids. The caller's Fields are copied in and shown as
 * text. They are written back to fields_ only when every check in Accept passes, so a cancelled
 * dialog leaves GetFields as it was given. A button under the card data opens the HID encoding
 * dialog, whose result replaces the card data text without closing this dialog.
 */
#include "driverdb/ui/CDriverDBEditDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "driverdb/CardChecks.h"
#include "driverdb/ui/CHIDFormatDlg.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

constexpr int kHidFormatButton = 1011;

// Control text as UTF-8, the form the card checks take.
std::string Text(const wxTextCtrl* ctrl) { return ToUtf8(ctrl->GetValue()); }

}  // namespace

CDriverDBEditDlg::CDriverDBEditDlg(wxWindow* parent, Fields fields, const wxFont& font)
    : wxDialog(parent, wxID_ANY, "Edit Database Record"), fields_(std::move(fields)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // Adds one label and field row; the field pointer is written through the reference so each
    // member points at its own control.
    auto add = [&](const char* label, wxTextCtrl*& ctrl, const std::string& value, int width) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        ctrl = new wxTextCtrl(this, wxID_ANY, ToWx(value), wxDefaultPosition, wxSize(width, -1));
        grid->Add(ctrl, 1, wxEXPAND);
    };
    add("Raw Card Data:", cardData_, fields_.cardData, 260);
    if (font.IsOk()) cardData_->SetFont(font);
    // An empty first cell puts the HID button in the second column, under the card data field.
    grid->AddSpacer(0);
    grid->Add(new wxButton(this, kHidFormatButton, "< Enter in HID Format..."), 0, wxALIGN_LEFT);
    add("PIN #:", pin_, FormatPin(fields_.pin), 80);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Additional data fields associated with this card");
    auto* fieldsGrid = new wxFlexGridSizer(2, 6, 8);
    fieldsGrid->AddGrowableCol(1);
    auto addField = [&](const char* label, wxTextCtrl*& ctrl, const std::string& value) {
        fieldsGrid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        ctrl = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, ToWx(value), wxDefaultPosition,
                              wxSize(300, -1));
        fieldsGrid->Add(ctrl, 1, wxEXPAND);
    };
    addField("Field 1:", field1_, fields_.field1);
    addField("Field 2:", field2_, fields_.field2);
    addField("Field 3:", field3_, fields_.field3);
    box->Add(fieldsGrid, 1, wxEXPAND | wxALL, 6);
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, cardData_);

    // OK is routed to OnOK so the dialog ends only after Accept succeeds; a refusal leaves it
    // open.
    Bind(wxEVT_BUTTON, &CDriverDBEditDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterHidFormat(); }, kHidFormatButton);
}

// ctrl is null when the refusal concerns the whole record rather than one field, and then no field
// takes the focus.
bool CDriverDBEditDlg::Refuse(const std::string& text, wxTextCtrl* ctrl) {
    ShowMessage(text);
    if (ctrl) ctrl->SetFocus();
    return false;
}

// The checks run in order and the first refusal stops them: the combined length of all five texts,
// then the card data, the PIN, and the free fields top to bottom. CheckPin also yields the number
// stored in fields_.pin.
bool CDriverDBEditDlg::Accept() {
    const std::string cardData = Text(cardData_);
    const std::string pinText = Text(pin_);
    const std::string f1 = Text(field1_), f2 = Text(field2_), f3 = Text(field3_);
    std::string refusal = CheckRecordLength(cardData, pinText, f1, f2, f3);
    if (!refusal.empty()) return Refuse(refusal, nullptr);
    if (!(refusal = CheckCardData(cardData)).empty()) return Refuse(refusal, cardData_);
    int pin = 0;
    if (!(refusal = CheckPin(pinText, pin)).empty()) return Refuse(refusal, pin_);
    for (auto [text, ctrl] : {std::pair{&f1, field1_}, {&f2, field2_}, {&f3, field3_}})
        if (!(refusal = CheckFreeField(*text)).empty()) return Refuse(refusal, ctrl);
    fields_ = {cardData, pin, f1, f2, f3};
    return true;
}

void CDriverDBEditDlg::OnOK(wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
}

void CDriverDBEditDlg::EnterHidFormat() {
    std::string data = Text(cardData_);
    // An empty card data field opens the HID dialog on this fixed default instead.
    if (data.empty()) data = "002070000";
    CHIDFormatDlg dlg(this, data, cardData_->GetFont());
    const int answer = runHidDialog ? runHidDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return;
    // ChangeValue sets the text without sending a text-change event.
    cardData_->ChangeValue(ToWx(dlg.CardData()));
}

}  // namespace ferrolyn
