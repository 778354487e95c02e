// The link commands of a configuration document in the running program:
// Retry Comm with its online-check box, Go Offline, their states and the
// status panes, against the simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "document/ui/DocumentLinkUi.h"
#include "shell/BusyCounter.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"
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
}

namespace {

// The state a control gets: an update that says nothing leaves a greyed
// button greyed, so only an explicit "enabled" counts.
bool Enabled(CMainFrame& frame, int id) {
    wxUpdateUIEvent ui(id);
    ui.SetEventObject(&frame);
    frame.ProcessWindowEvent(ui);
    return ui.GetSetEnabled() && ui.GetEnabled();
}

}  // namespace

TEST(DocumentCommands, StatesFollowBusyLinkAndSelectionAndAPullKeepsItsController) {
    sim::SimulatorOptions first;
    first.address = "127.0.0.172";
    sim::Simulator simA(first);
    simA.Start();
    sim::SimulatorOptions second;
    second.address = "127.0.0.173";
    sim::Simulator simB(second);
    simB.Start();
    // A slow answer early in the pull leaves time to press buttons.
    simA.Controller().AddFault(sim::Fault::Late(400, "DV system_config*"));

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    doc->SetIPAddress(0x7F0000ACu);
    doc->FormatIPAddress();
    CMainFrame& f = t.Frame();
    const int gated[] = {ID_GENERAL_OPTS, ID_APP_EXIT, ID_FILE_PRINT_SETUP, ID_FILE_PRINT_DIRECT, ID_FILE_NEW};
    const int selection[] = {ID_READSELECTED, ID_DUMPSELECTED};

    // Offline, a selection alone does not enable Push and Pull Selected.
    auto* list = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(list, nullptr);
    CDirectoryView* tree = list->TreeView();
    const wxTreeItemId system = tree->FindItem("System Directory");
    ASSERT_TRUE(system.IsOk());
    tree->SelectItem(system);
    t.Pump();
    for (int id : selection) EXPECT_FALSE(f.IsCommandEnabled(id)) << id;
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    // Online with a selection: enabled, whichever pane has the focus.
    for (int id : selection) EXPECT_TRUE(Enabled(f, id)) << id;
    list->Activate(true);
    for (int id : selection) EXPECT_TRUE(Enabled(f, id)) << id;
    for (int id : gated) EXPECT_TRUE(Enabled(f, id)) << id;
    // The ribbon online, for a reviewer: build/screenshots/ribbon_online.png.
    f.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    t.Pump();
    const std::string shots = std::string(FERROLYN_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    const wxRect r = f.GetScreenRect();
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x180+" + std::to_string(r.x) +
                            "+" + std::to_string(r.y) + " +repage '" + shots + "/ribbon_online.png'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    DocumentLink& link = doc->Session().Link();
    bool pressed = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (pressed || !BusyFlag()) return;
        pressed = true;
        for (int id : gated) EXPECT_FALSE(f.IsCommandEnabled(id)) << id;
        for (int id : {ID_OFFLINE, ID_DOC_OPTIONS, ID_RETRY_COMM, ID_READALL, ID_DUMPALL, ID_READSELECTED,
                       ID_DUMPSELECTED})
            EXPECT_FALSE(f.IsCommandEnabled(id)) << id;
        // Calls that arrive anyway leave the link where the pull needs it.
        CommOptions moved = link.GetCommOptions();
        moved.ipAddress = 0x7F0000ADu;
        EXPECT_FALSE(link.ApplyCommOptions(moved));
        EXPECT_FALSE(link.OnRetryComm());
        EXPECT_FALSE(link.ReopenLink());
        RunGoOffline(link);
        EXPECT_EQ(doc->GetLinkStateValue(), kLinkOnline);
    });
    poll.Start(50);
    EXPECT_TRUE(doc->OnReadAll());
    poll.Stop();
    EXPECT_TRUE(pressed);
    t.Pump();

    EXPECT_EQ(doc->GetIPAddressText(), "127.0.0.172");
    EXPECT_TRUE(simB.Controller().Frames(sim::Direction::In).empty());
    EXPECT_GT(simA.Controller().Frames(sim::Direction::In).size(), 1000u);
    EXPECT_EQ(simA.Controller().CountEvents("LO"), 0u);
    // Everything greyed while busy comes back.
    for (int id : gated) EXPECT_TRUE(Enabled(f, id)) << id;
    for (int id : selection) EXPECT_TRUE(Enabled(f, id)) << id;
    EXPECT_TRUE(f.IsCommandEnabled(ID_DOC_OPTIONS));
}
