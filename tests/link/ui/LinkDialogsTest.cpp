// The communication settings dialogs and the online-check box under a
// virtual display, driven through their handlers and controls.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "NoArmsCheckDocument.h"
#include "Sandbox.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "link/ui/CCommSetupDlg.h"
#include "link/ui/CTarnOptions.h"
#include "link/ui/TimeOut_Dlg.h"
#include "ui/WxTestEnvironment.h"
#include "base/Messages.h"
#include "sim/Simulator.h"

namespace fs = std::filesystem;
using namespace ferrolyn;

namespace {

// AddGlobalTestEnvironment takes ownership of the environment, and gtest sets it up before the
// first test of this binary; the variable exists only so that the call runs during static
// initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ferrolyn::test::WxTestEnvironment);

// A terminal class folder holding ttyS0 and ttyS2 with UARTs: COM1 and COM3.
struct TtyFolder : ferrolyn::test::TtyFolder {
    // Index n of AddSerial shows in the dialog as COM(n+1): indexes 0 and 2 give the COM1 and COM3
    // that the first test expects after TCP/IP.
    TtyFolder() : ferrolyn::test::TtyFolder("linkui") {
        AddSerial(0, 4);
        AddSerial(2, 4);
    }
};

// Members are built in declaration order, so tty and profile exist before ports reads them, and
// messages exists before scope installs it; scope is destroyed first, taking the recorder out
// before it goes.
struct OptionsBench {
    TtyFolder tty;
    MemoryProfile profile;
    PortEnumerator ports{profile, tty.root};
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
};

// Collects the list entries in their order; the typed text of the box is not among them.
std::vector<std::string> Entries(wxComboBox* box) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < box->GetCount(); ++i) out.push_back(box->GetString(i).ToStdString());
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(CTarnOptions, SerialAndNetworkDocumentsOpenWithTheirPort) {
    OptionsBench b;
    CommOptions serial;
    serial.portIndex = 3;
    serial.addresses = {5, 6, 0, 0, 0, 0};
    serial.protocolChoice = 0;
    {
        CTarnOptions dlg(nullptr, serial, b.ports);
        // TCP/IP is always entry 0, followed by the ports found, so portIndex 0 stands for the
        // network and portIndex n for COMn.
        EXPECT_EQ(Entries(dlg.ConnectViaBox()), (Texts{"TCP/IP", "COM1", "COM3"}));
        EXPECT_EQ(dlg.ConnectViaBox()->GetValue(), "COM3");
        EXPECT_TRUE(dlg.PortSettingsButton()->IsEnabled());
        EXPECT_FALSE(dlg.IpAddressBox()->IsEnabled());
        EXPECT_EQ(dlg.ProtocolBox()->GetString(1), " Minicomputer (ETX/LRC)");
        EXPECT_EQ(dlg.ProtocolBox()->GetSelection(), 0);
        EXPECT_EQ(dlg.AddressBox(0)->GetValue(), "5");
        // The IP box holds an address even for a serial document, where it is disabled.
        EXPECT_EQ(dlg.IpAddressBox()->GetValue(), "192.168.0.1");
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.Options().portIndex, 3);
        EXPECT_EQ(dlg.Options().addresses, (std::array<int, 6>{5, 6, 0, 0, 0, 0}));

        // Switching to the network enables the address and disables the port's settings.
        dlg.ConnectViaBox()->SetSelection(0);
        // SetSelection from code sends no selection event in wxWidgets, so the handler is called
        // by hand.
        dlg.OnSelChangeConnectVia();
        EXPECT_FALSE(dlg.PortSettingsButton()->IsEnabled());
        EXPECT_TRUE(dlg.IpAddressBox()->IsEnabled());
        dlg.IpAddressBox()->ChangeValue("127.0.0.55");
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.Options().portIndex, 0);
        EXPECT_EQ(dlg.Options().ipAddress, 0x7F000037u);

        // A port typed by hand that the list lacks is that port; text
        // that names no port is refused, and the dialog stays open.
        dlg.ConnectViaBox()->SetValue("com9");
        // The typed name is matched without regard to case, and its number becomes portIndex even
        // though COM9 is not listed.
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.Options().portIndex, 9);
        EXPECT_TRUE(b.messages.Requests().empty());
        // Refused are trailing characters, no number, port 0, a bare number, empty text and "TCP",
        // which is only part of the network entry.
        for (const char* typed : {"COM7x", "COM", "COM0", "7", "", "TCP"}) {
            dlg.ConnectViaBox()->SetValue(typed);
            EXPECT_FALSE(dlg.OnOK()) << typed;
            // Each refusal shows exactly one message, cleared before the next text.
            EXPECT_EQ(b.messages.Texts(), Texts{kChoosePortText}) << typed;
            b.messages.Clear();
        }
        dlg.ConnectViaBox()->SetValue("COM3");
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.Options().portIndex, 3);
    }
    CommOptions network;
    network.portIndex = 0;
    {
        CTarnOptions dlg(nullptr, network, b.ports);
        EXPECT_EQ(dlg.ConnectViaBox()->GetValue(), "TCP/IP");
        EXPECT_FALSE(dlg.PortSettingsButton()->IsEnabled());
        EXPECT_TRUE(dlg.IpAddressBox()->IsEnabled());
    }
    // A port that is not on the list stays the document's choice.
    CommOptions absent;
    absent.portIndex = 5;
    {
        CTarnOptions dlg(nullptr, absent, b.ports);
        // A document port missing from the list is appended to the list after the ports found, so
        // it can stay selected.
        EXPECT_EQ(Entries(dlg.ConnectViaBox()), (Texts{"TCP/IP", "COM1", "COM3", "COM5"}));
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.Options().portIndex, 5);
    }
    EXPECT_TRUE(b.messages.Requests().empty());

    // Without a list of ports only the network is offered.
    PortEnumerator broken(b.profile, b.tty.root + "/absent");
    // This enumerator's folder does not exist, so no serial list can be read.
    CTarnOptions dlg(nullptr, absent, broken);
    EXPECT_EQ(Entries(dlg.ConnectViaBox()), (Texts{"TCP/IP"}));
    // The failure is reported once, as an OK/Cancel request, and the dialog still opens with the
    // network entry alone.
    ASSERT_EQ(b.messages.Requests().size(), 1u);
    EXPECT_EQ(b.messages.Requests()[0].text, "Unable to retrieve list of valid serial port devices");
    EXPECT_EQ(b.messages.Requests()[0].type, unsigned(MB_OKCANCEL));
}

TEST(CTarnOptions, AddressChecks) {
    OptionsBench b;
    CommOptions zero;
    zero.addresses = {0, 2, 3, 4, 5, 6};
    // Reading the controls when the dialog is built already reports address 0 in box 0.
    CTarnOptions dlg(nullptr, zero, b.ports);
    // The first reading of the controls already complains.
    EXPECT_EQ(b.messages.Texts(), Texts{"Communications address cannot be 0"});
    b.messages.Clear();
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(b.messages.Texts(), Texts{"Communications address cannot be 0"});

    struct Case {
        int box;
        const char* text;
        const char* message;  // "" accepted
    };
    // Box 0 accepts 1 to 99 and the other boxes 0 to 99; spaces around a number are accepted.
    const Case cases[] = {
        {0, "abc", "Enter an integer."},  {0, "100", "Enter an integer between 1 and 99."},
        {0, "-3", "Enter an integer between 1 and 99."}, {0, "12", ""},
        {3, "4x", "Enter an integer."},   {3, "100", "Enter an integer between 0 and 99."},
        {3, "-1", "Enter an integer between 0 and 99."}, {3, "0", ""}, {5, " 99 ", ""},
    };
    for (const Case& c : cases) {
        b.messages.Clear();
        dlg.AddressBox(c.box)->ChangeValue(c.text);
        const bool ok = dlg.OnOK();
        EXPECT_EQ(ok, *c.message == '\0') << c.box << " " << c.text;
        EXPECT_EQ(b.messages.Texts(), *c.message ? Texts{c.message} : Texts{}) << c.box << " " << c.text;
        // A refused value is replaced by a valid one so the next case sees only its own error.
        if (!ok) dlg.AddressBox(c.box)->ChangeValue(c.box == 0 ? "12" : "0");
    }
    // From {0, 2, 3, 4, 5, 6}: box 0 ends at 12, box 3 at 0 and box 5 at 99; boxes 1, 2 and 4 keep
    // their values.
    EXPECT_EQ(dlg.Options().addresses, (std::array<int, 6>{12, 2, 3, 0, 5, 99}));
    b.messages.Clear();
    // An address of three parts is refused like any other that is not a valid IP address.
    dlg.IpAddressBox()->ChangeValue("10.1.2");
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(b.messages.Texts(), Texts{"Enter a valid IP address."});
}

TEST(CTarnOptions, PortSettingsMakeTheSettingsText) {
    OptionsBench b;
    CommOptions serial;
    serial.portIndex = 1;
    serial.serialSettings = "9600,E,7,1";
    // portIndex 1 is COM1, whose name appears in the settings dialog's title.
    CTarnOptions dlg(nullptr, serial, b.ports);

    // Cancel changes nothing.
    dlg.runPortSettings = [](CCommSetupDlg& setup) {
        EXPECT_EQ(setup.GetTitle(), "Settings for Com1");
        EXPECT_EQ(setup.BaudBox()->GetValue(), "9600");
        // "9600,E,7,1" is shown as data bits and parity; the stop bit count is not part of this
        // text.
        EXPECT_EQ(setup.FormatBox()->GetValue(), "7 Bits Even");
        return false;
    };
    dlg.OnPortSettings();
    EXPECT_FALSE(dlg.Options().portSettingsChanged);
    EXPECT_EQ(dlg.Options().serialSettings, "9600,E,7,1");

    dlg.runPortSettings = [](CCommSetupDlg& setup) {
        setup.BaudBox()->SetSelection(1);
        // Baud entry 1 and format entry 6 give 19200 with 8 data bits, no parity and 2 stop bits;
        // ApplySettings must run before returning true for the choice to reach the state.
        setup.FormatBox()->SetSelection(6);
        setup.ApplySettings();
        return true;
    };
    dlg.OnPortSettings();
    EXPECT_TRUE(dlg.Options().portSettingsChanged);
    EXPECT_EQ(dlg.Options().serialSettings, "19200,N,8,2");
    // Besides the text, the port state fields are updated to match.
    EXPECT_EQ(dlg.Options().portState.BaudRate, 19200u);
    EXPECT_EQ(dlg.Options().portState.StopBits, TWOSTOPBITS);
}

TEST(CCommSetupDlg, OpensOnTheStateAndChangesItOnlyOnApply) {
    PortState state = *ParseCommSettings("4800,O,8,1");
    {
        CCommSetupDlg dlg(nullptr, 4, state);
        // The boxes show 38400 although the state holds 4800; the format box shows the state's 8
        // bits and odd parity.
        EXPECT_EQ(dlg.BaudBox()->GetValue(), "38400");
        EXPECT_EQ(dlg.FormatBox()->GetValue(), "8 Bits Odd ");
        EXPECT_EQ(dlg.BaudBox()->GetCount(), 5u);
        EXPECT_EQ(dlg.FormatBox()->GetCount(), 7u);
    }
    // Closing the dialog without ApplySettings leaves the state untouched.
    EXPECT_EQ(state.BaudRate, 4800u);
    CCommSetupDlg dlg(nullptr, 4, state);
    dlg.ApplySettings();
    // Applying writes the shown baud rate and keeps the state's parity, data bits and stop bits.
    EXPECT_EQ(CommSettingsText(state), "38400,O,8,1");
    // A format typed by hand that names no entry keeps the format.
    dlg.FormatBox()->SetValue("9 Bits");
    // A baud rate typed by hand is taken even though it is not among the five listed rates.
    dlg.BaudBox()->SetValue("57600");
    dlg.ApplySettings();
    EXPECT_EQ(CommSettingsText(state), "57600,O,8,1");
}

using NoArms = test::NoArmsCheckDocument;

TEST(TimeOut_Dlg, EndsByItselfAfterTheCheck) {
    NoArms doc;
    const auto start = std::chrono::steady_clock::now();
    // With no arms the check itself finishes at once, and the box closes on its first timer tick.
    EXPECT_TRUE(RunOnlineCheck(false, doc, false, ShowOnlineCheckBox));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The first tick after the check: about one second.
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 2500);
}

TEST(TimeOut_Dlg, ClosingTheBoxByHandFailsTheCheck) {
    NoArms doc;
    const OnlineCheckRunner closedByHand = [](OnlineCheck& check) {
        TimeOut_Dlg box(nullptr, check);
        // The user closes the box before its first tick.
        wxTheApp->CallAfter([&box] { box.Close(); });
        // Closing the box by hand ends the modal loop without wxID_OK, which the runner turns into
        // a failed check.
        return box.ShowModal() == wxID_OK;
    };
    EXPECT_FALSE(RunOnlineCheck(false, doc, false, closedByHand));
}

TEST(TimeOut_Dlg, AWarningKeepsTheCheckBusyUntilTheThirdTick) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.56";
    sim::Simulator sim(options);
    sim.Start();
    // The canned reply answers the link-configuration query with a value that makes the check
    // raise its link warning.
    sim.Controller().SetCannedReply("DV comm_config com_lnk_prog", "DV comm_config com_lnk_prog 0");
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    struct Doc : NoArms {
        SystemClock clock;
        // One arm at address 1, reached over TCP on the simulator's address and the controller's
        // port.
        TerminalProtocol protocol{"127.0.0.56", kControllerTcpPort, 0, 1, clock};
        int GetArmCount() override { return 1; }
        int ArmAddress(int) override { return 1; }
        TarnProtocol* GetProtocol() override { return &protocol; }
    } doc;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunOnlineCheck(true, doc, false, ShowOnlineCheckBox));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The warning keeps the box open until its third one-second tick, so the check takes about
    // three seconds.
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(doc.shown, Texts{OnlineCheck::kLinkWarning});
    // The warning goes into the document's shown list, not a message box request.
    EXPECT_TRUE(messages.Requests().empty());
    // After the warning no HI frame was sent to the controller.
    for (const auto& f : sim.Controller().Frames(sim::Direction::In)) EXPECT_NE(f.text, "HI");
}
