/*
 * Edits a document's communication options in a copy that the caller reads after OK. The "connect
 * via" box holds TCP/IP as entry 0 with client data 0, then the enumerated serial ports, each
 * carrying its port number as client data. ReadControls checks every field and writes them all
 * into the copy only when each one is valid. UpdateControls and OnPortSettings both call it first,
 * so the port choice they act on is the one on screen. OnOK refuses to close while the choice
 * names no port.
 */
#include "link/ui/CTarnOptions.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>

#include "link/PortTable.h"
#include "link/ui/CCommSetupDlg.h"
#include "platform/NumberParse.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

// A whole decimal number, blanks around it allowed.
// A port named by hand ("COM7", any case) that the list lacks; -1 for text
// that names no port.
int TypedPort(const wxString& text) {
    // Leading and trailing blanks go and case is folded, so " com7 " becomes "COM7" and gives 7.
    const std::string typed = ToUtf8(text.Strip(wxString::both).Upper());
    if (typed.compare(0, 3, "COM") != 0) return -1;
    const std::optional<int> n = ParseNumber<int>(std::string_view(typed).substr(3));
    // The number must lie from 1 up to, but not including, kMaxPort. Anything else, including
    // "COM" with no digits, gives -1.
    return n && *n >= 1 && *n < PortTable::kMaxPort ? *n : -1;
}

// A leading plus sign and spaces or tabs are accepted. On failure `value` is left untouched and
// false is returned.
bool ParseInt(const wxString& text, int& value) {
    const std::optional<int> number =
        ParseNumber<int>(ToUtf8(text), {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .plus = true});
    if (number) value = *number;
    return number.has_value();
}

bool ParseDottedIp(const wxString& text, uint32_t& value) {
    unsigned a, b, c, d;
    char tail;
    const std::string s = ToUtf8(text);
    if (std::sscanf(s.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    value = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

std::string IpText(uint32_t ip) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return text;
}

// The framework's own checks show their box in every mode.
void FrameworkMessage(const std::string& text) { ShowPlainMessage(text); }

}  // namespace

CTarnOptions::CTarnOptions(wxWindow* parent, const CommOptions& options, PortEnumerator& list)
    : wxDialog(parent, wxID_ANY, "Ferrolyn Communications Settings"), options_(options) {
    SetHelpText("321");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 5, 8);

    grid->Add(new wxStaticText(this, wxID_ANY, "Connect to Tarnwick via:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* viaRow = new wxBoxSizer(wxHORIZONTAL);
    connectViaBox_ = new wxComboBox(this, kConnectViaId, wxEmptyString, wxDefaultPosition, wxSize(120, -1), 0,
                                    nullptr, wxCB_DROPDOWN);
    portSettings_ = new wxButton(this, kPortSettingsId, "Port &Settings...");
    viaRow->Add(connectViaBox_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    viaRow->Add(portSettings_, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(viaRow);

    grid->Add(new wxStaticText(this, wxID_ANY, "IP Address:"), 0, wxALIGN_CENTER_VERTICAL);
    ip_ = new wxTextCtrl(this, kIpAddressId, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
    grid->Add(ip_);

    grid->Add(new wxStaticText(this, wxID_ANY, "Protocol:"), 0, wxALIGN_CENTER_VERTICAL);
    const wxString protocols[] = {"Terminal (CR/LF)", " Minicomputer (ETX/LRC)"};
    protocol_ = new wxChoice(this, kProtocolId, wxDefaultPosition, wxDefaultSize, 2, protocols);
    grid->Add(protocol_);
    top->Add(grid, 0, wxALL, 10);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Communications Addresses:");
    auto* armGrid = new wxFlexGridSizer(4, 5, 8);
    const char* labels[] = {"Arm 1 (Base):", "Arm 2:", "Arm 3:", "Arm 4:", "Arm 5:", "Arm 6:"};
    for (int i = 0; i < 6; ++i) {
        armGrid->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
        addresses_[i] = new wxTextCtrl(group->GetStaticBox(), i == 0 ? kStationId : kFirstArmId + i - 1,
                                       wxEmptyString, wxDefaultPosition, wxSize(50, -1));
        armGrid->Add(addresses_[i]);
    }
    group->Add(armGrid, 0, wxALL, 5);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The controller model's buttons are kept but never shown.
    model3_ = new wxRadioButton(this, kModel3Id, "Tarnwick III", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    model4_ = new wxRadioButton(this, kModel4Id, "Tarnwick IV");
    model3_->Hide();
    model4_->Hide();

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, connectViaBox_);

    // Entry 0 is always TCP/IP. This is why ChosenEntry's 0 means network and a value above 0
    // means a serial port.
    connectViaBox_->Append("TCP/IP", reinterpret_cast<void*>(static_cast<intptr_t>(0)));
    if (!list.Open()) {
        ShowMessage("Unable to retrieve list of valid serial port devices", MB_OKCANCEL);
        // When the ports cannot be listed, the box holds only TCP/IP and that is what gets
        // selected.
        connectVia_ = 0;
    } else {
        FillPorts(list);
        list.Close();
    }
    LoadControls();
    // Loading the controls leaves nothing changed yet. The flag is set again only when a port
    // settings dialog ends with OK.
    options_.portSettingsChanged = false;
    UpdateControls();

    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelChangeConnectVia(); }, kConnectViaId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPortSettings(); }, kPortSettingsId);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModel3(); }, kModel3Id);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModel4(); }, kModel4Id);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnOK()) EndModal(wxID_OK);
    }, wxID_OK);
}

void CTarnOptions::FillPorts(PortEnumerator& ports) {
    // A stored port index of 0 means TCP/IP. An index of 0 or below needs no list entry, so it
    // counts as found from the start.
    if (options_.portIndex == 0) connectVia_ = 0;
    bool found = options_.portIndex <= 0;
    std::string name;
    int number = 0;
    while (ports.Next(name, number)) {
        // Each port's number rides along as the entry's client data, and ReadControls and
        // OnPortSettings read it back as the port index.
        const int entry = connectViaBox_->Append(ToWx(name), reinterpret_cast<void*>(static_cast<intptr_t>(number)));
        if (number == options_.portIndex) {
            connectVia_ = entry;
            found = true;
        }
    }
    // A port that is absent now (unplugged, or not mapped on this machine)
    // stays the document's choice rather than being dropped on OK.
    if (!found && options_.portIndex <= 256) {
        // For example, a stored 12 that the enumerator did not report gets its own "COM12" entry
        // and is selected.
        connectVia_ = connectViaBox_->Append(wxString::Format("COM%d", options_.portIndex),
                                             reinterpret_cast<void*>(static_cast<intptr_t>(options_.portIndex)));
    }
}

void CTarnOptions::LoadControls() {
    // ChangeValue fills the fields without sending text-change events.
    for (int i = 0; i < 6; ++i) addresses_[i]->ChangeValue(wxString::Format("%d", options_.addresses[i]));
    ip_->ChangeValue(IpText(options_.ipAddress));
    // A stored protocol choice other than 0 or 1 leaves the choice control with no selection, and
    // ReadControls then keeps the stored value.
    protocol_->SetSelection(options_.protocolChoice == 0 ? 0 : options_.protocolChoice == 1 ? 1 : wxNOT_FOUND);
    connectViaBox_->SetSelection(connectVia_);
    // Any model other than 3 selects the Tarnwick IV button.
    if (options_.controllerModel == 3) model3_->SetValue(true);
    else model4_->SetValue(true);
}

int CTarnOptions::ChosenEntry() const {
    // The box's current text is matched exactly and case-sensitively. Typed text that equals no
    // entry gives wxNOT_FOUND, which ReadControls then parses as a typed port name.
    const int byText = connectViaBox_->FindString(connectViaBox_->GetValue(), true);
    return byText;
}

bool CTarnOptions::ReadControls() {
    int station = 0;
    if (!ParseInt(addresses_[0]->GetValue(), station)) {
        FrameworkMessage(kEnterAnInteger);
        addresses_[0]->SetFocus();
        return false;
    }
    // Zero gets its own message before the range check, which would also reject it.
    if (station == 0) {
        ShowMessage(kAddressNotZero);
        addresses_[0]->SetFocus();
        return false;
    }
    // Addresses are two digits in every frame.
    if (station < 1 || station > kMaxCommAddress) {
        FrameworkMessage("Enter an integer between 1 and 99.");
        addresses_[0]->SetFocus();
        return false;
    }
    // The station is the first address. Arms 2 to 6 may be 0, unlike the station.
    std::array<int, 6> values{station};
    for (int i = 1; i < 6; ++i) {
        if (!ParseInt(addresses_[i]->GetValue(), values[i])) {
            FrameworkMessage(kEnterAnInteger);
            addresses_[i]->SetFocus();
            return false;
        }
        if (values[i] < 0 || values[i] > kMaxCommAddress) {
            FrameworkMessage("Enter an integer between 0 and 99.");
            addresses_[i]->SetFocus();
            return false;
        }
    }
    // Nothing is written to the options until every field has passed, so a failed check leaves the
    // whole copy as it was.
    uint32_t ip = options_.ipAddress;
    if (!ParseDottedIp(ip_->GetValue(), ip)) {
        FrameworkMessage("Enter a valid IP address.");
        ip_->SetFocus();
        return false;
    }
    options_.addresses = values;
    options_.ipAddress = ip;
    options_.protocolChoice = protocol_->GetSelection() == wxNOT_FOUND ? options_.protocolChoice : protocol_->GetSelection();
    connectVia_ = ChosenEntry();
    // A typed name that is not in the list becomes its port number, or -1 when it names none. A
    // listed entry gives its client data, which is 0 for TCP/IP.
    options_.portIndex =
        connectVia_ == wxNOT_FOUND ? TypedPort(connectViaBox_->GetValue())
                                   : static_cast<int>(reinterpret_cast<intptr_t>(connectViaBox_->GetClientData(connectVia_)));
    return true;
}

void CTarnOptions::UpdateControls() {
    ReadControls();
    const int chosen = ChosenEntry();
    // Port settings are enabled only for a listed serial entry and the IP field only for TCP/IP.
    // Typed text that is not in the list (-1) disables both.
    portSettings_->Enable(chosen > 0);
    ip_->Enable(chosen == 0);
    protocol_->Enable(true);
}

void CTarnOptions::OnSelChangeConnectVia() { UpdateControls(); }

void CTarnOptions::OnPortSettings() {
    ReadControls();
    const int entry = ChosenEntry();
    // TCP/IP and typed, unlisted text have no port to set up.
    if (entry <= 0) return;
    const int port = static_cast<int>(reinterpret_cast<intptr_t>(connectViaBox_->GetClientData(entry)));
    // A settings text that does not parse starts from the port's default.
    PortState state = ParseCommSettings(options_.serialSettings).value_or(PortState{});
    CCommSetupDlg dialog(this, port, state);
    // A runPortSettings hook, when set, decides the outcome in place of showing the dialog
    // modally.
    const bool ok = runPortSettings ? runPortSettings(dialog) : dialog.ShowModal() == wxID_OK;
    if (!ok) return;
    options_.portState = state;
    options_.portSettingsChanged = true;
    // The text form is regenerated from the state just chosen, so the next OnPortSettings starts
    // from it.
    options_.serialSettings = CommSettingsText(state);
}

bool CTarnOptions::OnOK() {
    // A field that fails its check keeps the dialog open, with focus on that field.
    if (!ReadControls()) return false;
    // A document without a port could neither connect nor be told another
    // one until it was saved and opened again.
    if (options_.portIndex < 0) {
        FrameworkMessage(kChoosePortText);
        connectViaBox_->SetFocus();
        return false;
    }
    return true;
}

}  // namespace ferrolyn
