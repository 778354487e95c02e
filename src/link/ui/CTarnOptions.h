#pragma once
// "Ferrolyn Communications Settings": one configuration document's link
// settings (serial port or network, station and arm addresses, framing, IP
// address, the port's line settings). It talks to no controller and opens
// no port; the document decides on OK what to store and whether to reconnect.
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "link/CommSettings.h"
#include "link/PortEnumerator.h"

class wxButton;
class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

namespace ferrolyn {

class CCommSetupDlg;

class CTarnOptions : public wxDialog {
public:
    static constexpr int kConnectViaId = 1027;
    static constexpr int kPortSettingsId = 1026;
    static constexpr int kIpAddressId = 1028;
    static constexpr int kProtocolId = 1025;
    static constexpr int kStationId = 1030;
    static constexpr int kFirstArmId = 1071;
    static constexpr int kModel3Id = 1004;
    static constexpr int kModel4Id = 1005;

    // `ports` lists the serial ports offered.
    CTarnOptions(wxWindow* parent, const CommOptions& options, PortEnumerator& ports);

    // Reads the controls into the options, with the checks and their
    // messages; false when a check failed (the dialog stays open on OK).
    bool ReadControls();
    // Reads the controls, then enables the port settings button for a COM
    // port and the IP address for the network.
    void UpdateControls();
    void OnSelChangeConnectVia();
    // Runs the port settings dialog for the chosen port.
    void OnPortSettings();
    void OnModel3() { options_.controllerModel = 3; }
    void OnModel4() { options_.controllerModel = 4; }
    // OK: the options are taken only when the controls pass their checks.
    bool OnOK();

    const CommOptions& Options() const { return options_; }
    int ConnectViaSelection() const { return connectVia_; }

    // Runs the port settings dialog; true on OK. Tests drive it directly.
    std::function<bool(CCommSetupDlg&)> runPortSettings;

    wxComboBox* ConnectViaBox() const { return connectViaBox_; }
    wxButton* PortSettingsButton() const { return portSettings_; }
    wxTextCtrl* IpAddressBox() const { return ip_; }
    wxChoice* ProtocolBox() const { return protocol_; }
    wxTextCtrl* AddressBox(int index) const { return addresses_[index]; }

private:
    void FillPorts(PortEnumerator& ports);
    void LoadControls();
    // The chosen entry of the connect-via box, -1 when its text names none.
    int ChosenEntry() const;

    CommOptions options_;
    int connectVia_ = 0;
    wxComboBox* connectViaBox_ = nullptr;
    wxButton* portSettings_ = nullptr;
    wxTextCtrl* ip_ = nullptr;
    wxChoice* protocol_ = nullptr;
    wxTextCtrl* addresses_[6] = {};
    wxRadioButton* model3_ = nullptr;
    wxRadioButton* model4_ = nullptr;
};

// Integer check of an edit field as the framework's data exchange does it.
inline constexpr const char* kEnterAnInteger = "Enter an integer.";
inline constexpr const char* kAddressNotZero = "Communications address cannot be 0";
// "Connect to Tarnwick via" holds text that names no port.
inline constexpr const char* kChoosePortText = "Choose TCP/IP or a serial port (COM1, COM2, ...) to connect through.";

}  // namespace ferrolyn
