// The commands of a configuration document in the running program: Retry
// Comm with its online-check box, Go Offline, the states of every command
// and the status panes, Pull Selected reaching the tree, and what Download
// File, Upload File and Firmware Update hand the transfer runner, against
// the simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/ribbon/bar.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>

#include "FrameTestApp.h"
#include "OnlineConfiguration.h"
#include "Screenshot.h"
#include "RibbonState.h"
#include "document/ui/CFerrolynDoc.h"
#include "document/ui/DocumentLinkUi.h"
#include "base/BusyCounter.h"
#include "base/Progress.h"
#include "frame/ui/CFerrolynApp.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"
#include "resources/CommandIds.h"
#include "frame/ui/CGeneralSettingsDlg.h"
#include "frame/ui/CMainFrame.h"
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
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_RETRY_COMM));
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_DOC_OPTIONS));
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_OFFLINE));

    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F000036u);
    data.FormatIPAddress();
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRY_COMM));
    t.Pump();
    EXPECT_EQ(doc->GetLinkState(), kLinkOnline);
    EXPECT_EQ(t.Frame().GetPaneText(1), "ONLINE");
    EXPECT_EQ(t.Frame().GetPaneText(2), "TCP/IP: 127.0.0.54:7734");
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_OFFLINE));
    // Retry first goes offline (with no link yet nothing is sent), then
    // the handshake and the check of every arm's address.
    size_t greetings = 0;
    for (const auto& f : sim.Controller().Frames(sim::Direction::In))
        if (f.text == "HI") ++greetings;
    EXPECT_EQ(greetings, 1u + static_cast<size_t>(data.GetArmCount()));
    const size_t logouts = sim.Controller().CountEvents("LO");
    EXPECT_EQ(logouts, 0u);

    ASSERT_TRUE(t.Frame().DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_EQ(t.Frame().GetPaneText(2), "Comm Not Enabled");
    EXPECT_EQ(sim.Controller().CountEvents("LO"), logouts + 1);
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_OFFLINE));
    EXPECT_TRUE(t.messages.Requests().empty());
}

// Go Offline after the link was lost, through the command's rule: it is
// offered while a logout is owed, dials again to say "LO", and says so when
// the controller cannot be reached.
TEST(DocumentCommands, GoOfflineLogsOutOverALostLink) {
    sim::SimulatorOptions options;
    options.address = "127.0.33.50";
    auto sim = std::make_unique<sim::Simulator>(options);
    sim->Start();
    const auto restart = [&] {
        sim.reset();
        sim = std::make_unique<sim::Simulator>(options);
        sim->Start();
    };
    const auto framesIn = [&] {
        std::vector<std::string> out;
        for (const auto& f : sim->Controller().Frames(sim::Direction::In)) out.push_back(f.text);
        return out;
    };
    const std::vector<std::string> logout{"HI", "LO", "DV system_config flow_rate_units"};

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F002132u);
    data.FormatIPAddress();
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRY_COMM));
    t.Pump();
    ASSERT_EQ(doc->GetLinkState(), kLinkOnline);

    // A transfer found the controller gone: offline, still in Program mode.
    sim.reset();
    doc->Session().Link().LinkLost();
    t.Pump();
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_OFFLINE));
    restart();
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(framesIn(), logout);
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_OFFLINE));
    EXPECT_TRUE(t.messages.Requests().empty()) << t.messages.Texts()[0];

    // An idle connection that the controller closed: the "LO" goes over a
    // new one.
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRY_COMM));
    t.Pump();
    ASSERT_EQ(doc->GetLinkState(), kLinkOnline);
    restart();
    ASSERT_TRUE(ShownEnabled(t.Frame(), ID_OFFLINE));
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(framesIn(), logout);
    EXPECT_TRUE(t.messages.Requests().empty()) << t.messages.Texts()[0];

    // No controller to dial: said, not passed over.
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRY_COMM));
    t.Pump();
    ASSERT_EQ(doc->GetLinkState(), kLinkOnline);
    sim.reset();
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(doc->GetLinkState(), kLinkOffline);
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{DocumentLink::kLogoutLostText});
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
    EXPECT_EQ(before->GetLinkState(), kLinkOffline);

    CGeneralSettingsDlg dlg(&t.Frame(), t.Frame().Options());
    dlg.AutoConnectBox()->SetValue(true);
    dlg.TakeControls();
    t.Frame().ApplyGeneralOptions(dlg.Options());

    auto* after = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(after, nullptr);
    t.Pump();
    EXPECT_EQ(after->GetIPAddressText(), "127.0.0.97");
    EXPECT_EQ(after->GetLinkState(), kLinkOnline);
    size_t greetings = 0;
    for (const auto& f : sim.Controller().Frames(sim::Direction::In))
        if (f.text == "HI") ++greetings;
    EXPECT_GE(greetings, 1u);
}

// A connect shows no progress window, and its wait lets the windows run:
// File > Close chosen meanwhile must leave the document it works on open,
// and close it once the connect is done.
TEST(DocumentCommands, CloseWhileTheConnectWaitsKeepsTheDocumentUntilItIsDone) {
    auto sim = test::StartSimulator("127.0.22.77");
    sim->Controller().AddFault(sim::Fault::Late(800, "HI"));
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F00164Du);
    data.FormatIPAddress();
    doc->Modify(false);
    wxDocManager& docs = *doc->GetDocumentManager();
    bool chosen = false;
    std::size_t openWhileWaiting = 0;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (chosen) return;
        chosen = true;
        t.Frame().DispatchCommand(wxID_CLOSE);
        openWhileWaiting = docs.GetDocumentsVector().size();
    });
    user.Start(200);
    EXPECT_EQ(doc->Connect(false, false), kLinkOnline);
    user.Stop();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(openWhileWaiting, 1u);
    EXPECT_EQ(docs.GetCurrentDocument(), doc);
    ASSERT_TRUE(t.Frame().DispatchCommand(wxID_CLOSE));
    t.Pump();
    EXPECT_TRUE(docs.GetDocumentsVector().empty());
}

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
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F0000ACu);
    data.FormatIPAddress();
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
    for (int id : selection) EXPECT_FALSE(ShownEnabled(f, id)) << id;
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    // Online with a selection: enabled, whichever pane has the focus.
    for (int id : selection) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    list->Activate(true);
    for (int id : selection) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    for (int id : gated) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    // The ribbon online, for a reviewer.
    f.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    SaveScreenshot(f, "ribbon_online", 180);

    DocumentLink& link = doc->Session().Link();
    bool pressed = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (pressed || !BusyFlag()) return;
        pressed = true;
        for (int id : gated) EXPECT_FALSE(ShownEnabled(f, id)) << id;
        for (int id : {ID_OFFLINE, ID_DOC_OPTIONS, ID_RETRY_COMM, ID_READALL, ID_DUMPALL, ID_READSELECTED,
                       ID_DUMPSELECTED})
            EXPECT_FALSE(ShownEnabled(f, id)) << id;
        // Calls that arrive anyway leave the link where the pull needs it.
        CommOptions moved = link.GetCommOptions();
        moved.ipAddress = 0x7F0000ADu;
        EXPECT_FALSE(link.ApplyCommOptions(moved));
        EXPECT_FALSE(link.OnRetryComm());
        EXPECT_FALSE(link.ReopenLink());
        RunGoOffline(link);
        EXPECT_EQ(doc->GetLinkState(), kLinkOnline);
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
    for (int id : gated) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    SaveScreenshot(f, "home_after_pull_all");
    for (int id : selection) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    EXPECT_TRUE(ShownEnabled(f, ID_DOC_OPTIONS));
}

namespace {

size_t CountPrefix(sim::Simulator& s, const std::string& prefix) {
    size_t n = 0;
    for (const auto& f : s.Controller().Frames(sim::Direction::In)) n += f.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

const int kCommands[] = {ID_RETRY_COMM,    ID_DOC_OPTIONS,  ID_OFFLINE,    ID_READALL,
                         ID_EMULATOR,      ID_DUMPALL,      ID_READSELECTED, ID_DUMPSELECTED,
                         ID_RETRIEVE_TOTS, ID_DOWNLOADFILE, ID_UPLOADFILE,   ID_UPGRADEFIRMWARE};

}  // namespace

TEST(DocumentCommands, AProgressWindowHoldsEveryCommandAndPullSelectedReachesTheTree) {
    auto sim = test::StartSimulator("127.0.22.20");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* doc = test::OnlineConfiguration(t, 0x7F001614u);
    ASSERT_NE(doc, nullptr);
    CMainFrame& f = t.Frame();
    auto* list = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(list, nullptr);
    CDirectoryView* tree = list->TreeView();
    const wxTreeItemId system = tree->FindItem("System Directory");
    ASSERT_TRUE(system.IsOk());
    tree->SelectItem(system);
    t.Pump();

    for (int id : kCommands) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    {
        const std::unique_ptr<IProgress> progress = MakeProgress(t.app->Context().ProgressWindows(), "Working");
        for (int id : kCommands) EXPECT_FALSE(ShownEnabled(f, id)) << id;
    }
    for (int id : kCommands) EXPECT_TRUE(ShownEnabled(f, id)) << id;

    // From the ribbon, with the list pane active: the tree's selection is pulled.
    list->Activate(true);
    const size_t before = CountPrefix(*sim, "DV system_config ");
    ASSERT_TRUE(f.DispatchCommand(ID_READSELECTED));
    t.Pump();
    EXPECT_GT(CountPrefix(*sim, "DV system_config "), before);
    EXPECT_EQ(CountPrefix(*sim, "DV meter_config "), 0u);
    EXPECT_TRUE(t.messages.Requests().empty());

    // Upload File: the user's file, pushed to this document's controller.
    ASSERT_NE(t.transfers, nullptr);
    ASSERT_TRUE(f.DispatchCommand(ID_UPLOADFILE));
    ASSERT_EQ(t.transfers->requests.size(), 1u);
    const TransferRequest& upload = t.transfers->requests[0];
    EXPECT_EQ(upload.kind, TransferKind::UserFile);
    EXPECT_EQ(upload.direction, TransferDirection::Push);
    EXPECT_EQ(upload.controllerAddress, "127.0.22.20");
    EXPECT_EQ(upload.localPath, "");
    EXPECT_TRUE(upload.doNotOpen);
    EXPECT_EQ(upload.session, &doc->Session());

    // Download File: the download dialog for this document's controller.
    ASSERT_TRUE(f.DispatchCommand(ID_DOWNLOADFILE));
    ASSERT_EQ(t.transfers->downloads.size(), 1u);
    EXPECT_EQ(t.transfers->downloads[0].first, "127.0.22.20");
    EXPECT_EQ(t.transfers->downloads[0].second, nullptr);
}

// However a document comes online (here: Document Options naming the
// controller), Firmware Update is drawn enabled at once, and greyed again
// when it goes offline.
TEST(DocumentCommands, FirmwareUpdateFollowsTheActiveDocumentsLink) {
    auto sim = test::StartSimulator("127.0.22.23");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(RibbonDrawsEnabled(f, RIBBON_PAGE_FILE, ID_UPGRADEFIRMWARE), false);
    CommOptions options = doc->Link().GetCommOptions();
    options.portIndex = 0;
    options.ipAddress = 0x7F001617u;
    ASSERT_TRUE(doc->Link().ApplyCommOptions(options));
    t.Pump();
    ASSERT_EQ(doc->GetLinkState(), kLinkOnline);
    EXPECT_EQ(RibbonDrawsEnabled(f, RIBBON_PAGE_FILE, ID_UPGRADEFIRMWARE), true);
    ASSERT_TRUE(f.DispatchCommand(ID_OFFLINE));
    t.Pump();
    EXPECT_EQ(RibbonDrawsEnabled(f, RIBBON_PAGE_FILE, ID_UPGRADEFIRMWARE), false);
}

TEST(DocumentCommands, FirmwareGoesToTheChosenDocumentsController) {
    auto simA = test::StartSimulator("127.0.22.21");
    auto simB = test::StartSimulator("127.0.22.22");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* a = test::OnlineConfiguration(t, 0x7F001615u);
    CFerrolynDoc* b = test::OnlineConfiguration(t, 0x7F001616u);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A's window is the active one; the chooser answers B (the second line).
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(a->GetFirstView()->GetFrame())) child->Activate();
    t.Pump();
    ASSERT_EQ(t.Frame().ActiveConfigDocument(), a);
    std::vector<std::string> offered;
    t.Frame().chooserOverride = [&](const std::vector<std::string>& lines) {
        offered = lines;
        return 1;
    };
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_UPGRADEFIRMWARE));
    EXPECT_EQ(offered.size(), 2u);
    ASSERT_EQ(t.transfers->requests.size(), 1u);
    const TransferRequest& firmware = t.transfers->requests[0];
    EXPECT_EQ(firmware.kind, TransferKind::Firmware);
    EXPECT_EQ(firmware.direction, TransferDirection::Push);
    EXPECT_EQ(firmware.controllerAddress, "127.0.22.22");
    EXPECT_EQ(firmware.session, &b->Session());

    // No document chosen: nothing is sent anywhere.
    t.Frame().chooserOverride = [](const std::vector<std::string>&) { return -1; };
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_UPGRADEFIRMWARE));
    EXPECT_EQ(t.transfers->requests.size(), 1u);
    t.Frame().chooserOverride = nullptr;
}
