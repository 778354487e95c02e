// The link commands of a configuration document in the running program:
// Retry Comm with its online-check box, Go Offline, their states and the
// status panes, against the simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>

#include <cstdlib>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "link/ui/TimeOut_Dlg.h"
#include "resources/CommandIds.h"
#include "shell/ui/CGeneralSettingsDlg.h"
#include "shell/ui/CMainFrame.h"
#include "sim/Simulator.h"

using namespace ferrolyn;

TEST(DocumentCommands, RetryCommConnectsAndGoOfflineLogsOut) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.54";
    sim::Simulator sim(options);
    sim.Start();

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    InstallOnlineCheckBox();
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    // AutoConnect is off in the test profile: set up, not in contact.
    EXPECT_EQ(doc->GetLinkStateValue(), kLinkOffline);
    EXPECT_TRUE(t.Frame().IsCommandEnabled(ID_RETRY_COMM));
    EXPECT_TRUE(t.Frame().IsCommandEnabled(ID_DOC_OPTIONS));
    EXPECT_FALSE(t.Frame().IsCommandEnabled(ID_OFFLINE));

    doc->SetIPAddress(0x7F000036u);
    doc->FormatIPAddress();
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRY_COMM));
    t.Pump();
    EXPECT_EQ(doc->GetLinkStateValue(), kLinkOnline);
    EXPECT_EQ(t.Frame().GetPaneText(1), "ONLINE");
    EXPECT_EQ(t.Frame().GetPaneText(2), "TCP/IP: 127.0.0.54:7734");
    EXPECT_TRUE(t.Frame().IsCommandEnabled(ID_OFFLINE));
    // Retry first goes offline (with no link yet nothing is sent), then
    // the handshake and the check of every arm's address.
    size_t greetings = 0;
    for (const auto& f : sim.Controller().Frames(sim::Direction::In))
        if (f.text == "HI") ++greetings;
    EXPECT_EQ(greetings, 1u + static_cast<size_t>(doc->GetArmCount()));
    const size_t logouts = sim.Controller().CountEvents("LO");
    EXPECT_EQ(logouts, 0u);

    ASSERT_TRUE(t.Frame().DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(doc->GetLinkStateValue(), kLinkOffline);
    EXPECT_EQ(t.Frame().GetPaneText(2), "Comm Not Enabled");
    EXPECT_EQ(sim.Controller().CountEvents("LO"), logouts + 1);
    EXPECT_FALSE(t.Frame().IsCommandEnabled(ID_OFFLINE));
    EXPECT_TRUE(t.messages.Requests().empty());
    SetOnlineCheckRunner(nullptr);
}

// The options dialog's AutoConnect takes effect at once: the next File New
// connects to the template's address without a restart.
TEST(DocumentCommands, AutoConnectSetInTheOptionsDialogTakesEffectOnTheNextNew) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.97";
    sim::Simulator sim(options);
    sim.Start();

    FrameTestApp t;
    // The template the documents start from names the simulator's address.
    ASSERT_EQ(std::system(("sqlite3 '" + t.root +
                           "/work/DefaultTW4.dat' \"UPDATE doc_config SET value = '2130706529' WHERE key = 'IPAddress';\"")
                              .c_str()),
              0);
    ASSERT_TRUE(t.Start());
    InstallOnlineCheckBox();
    ASSERT_FALSE(t.Frame().Options().autoConnect);
    auto* before = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetLinkStateValue(), kLinkOffline);

    CGeneralSettingsDlg dlg(&t.Frame(), t.Frame().Options());
    dlg.AutoConnectBox()->SetValue(true);
    dlg.TakeControls();
    t.Frame().ApplyGeneralOptions(dlg.Options());

    auto* after = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(after, nullptr);
    t.Pump();
    EXPECT_EQ(after->GetIPAddressText(), "127.0.0.97");
    EXPECT_EQ(after->GetLinkStateValue(), kLinkOnline);
    size_t greetings = 0;
    for (const auto& f : sim.Controller().Frames(sim::Direction::In))
        if (f.text == "HI") ++greetings;
    EXPECT_GE(greetings, 1u);
    SetOnlineCheckRunner(nullptr);
}
