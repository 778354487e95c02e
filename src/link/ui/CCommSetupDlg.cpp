/*
 * Shows one serial port's baud rate and data format in two drop-down boxes that start at the
 * entries matching the given port state. Only the OK button's handler writes to that state: it
 * runs ApplySettings and then ends the dialog, so Cancel leaves the state as it was. The baud
 * box's text goes on as typed, and the format is resolved to a list index first.
 */
#include "link/ui/CCommSetupDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "link/CommSettings.h"
#include "platform/ui/WxText.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

CCommSetupDlg::CCommSetupDlg(wxWindow* parent, int comNumber, PortState& state)
    : wxDialog(parent, wxID_ANY, wxString::Format("Settings for Com%d", comNumber)), state_(state) {
    SetHelpText(wxString::Format("%d", 32831));
    wxArrayString bauds, formats;
    for (const char* b : SerialBaudChoices) bauds.Add(b);
    for (const char* f : SerialFormatChoices) formats.Add(f);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Baud Rate:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    baud_ = new wxComboBox(this, kBaudBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, bauds, wxCB_DROPDOWN);
    row->Add(baud_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
    row->Add(new wxStaticText(this, wxID_ANY, "Data/Parity:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    format_ = new wxComboBox(this, kFormatBoxId, wxEmptyString, wxDefaultPosition, wxSize(200, -1), formats,
                             wxCB_DROPDOWN);
    row->Add(format_, 0, wxALIGN_CENTER_VERTICAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, baud_);

    baud_->SetSelection(BaudIndexFor(state));
    format_->SetSelection(FormatIndexFor(state));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ApplySettings();
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CCommSetupDlg::ApplySettings() {
    // An exact, case-sensitive match of the box's text to an entry comes first, so a typed name
    // that equals an entry counts even when no row was picked from the list.
    int format = format_->FindString(format_->GetValue(), true);
    if (format == wxNOT_FOUND) format = format_->GetSelection();
    // A format typed by hand that names no entry keeps the port's format.
    if (format == wxNOT_FOUND) format = FormatIndexFor(state_);
    // The baud rate goes on as the box's text, typed or picked, so ApplyCommChoices decides what
    // that text means.
    ApplyCommChoices(state_, ToUtf8(baud_->GetValue()), format);
}

}  // namespace ferrolyn
