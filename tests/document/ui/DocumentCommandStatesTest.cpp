// The configuration document's ribbon commands in the running program: all
// of them wait while a progress window runs; Pull Selected reaches the
// configuration window's tree; Upload File and Firmware Update hand the
// transfer runner the request their document makes.
#include <gtest/gtest.h>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "shell/Progress.h"
#include "shell/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"

using namespace ferrolyn;

namespace {

// Only an explicit "enabled" counts: an update that says nothing leaves a
// ribbon button as it was.
bool Enabled(CMainFrame& frame, int id) {
    wxUpdateUIEvent ui(id);
    ui.SetEventObject(&frame);
    frame.ProcessWindowEvent(ui);
    return ui.GetSetEnabled() && ui.GetEnabled();
}

std::unique_ptr<sim::Simulator> StartSim(const std::string& address) {
    sim::SimulatorOptions options;
    options.address = address;
    auto s = std::make_unique<sim::Simulator>(options);
    s->Start();
    return s;
}

CFerrolynDoc* OnlineDocument(FrameTestApp& t, uint32_t ip) {
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    if (!doc) return nullptr;
    doc->SetIPAddress(ip);
    doc->FormatIPAddress();
    return doc->Connect(false, false) == kLinkOnline ? doc : nullptr;
}

size_t CountPrefix(sim::Simulator& s, const std::string& prefix) {
    size_t n = 0;
    for (const auto& f : s.Controller().Frames(sim::Direction::In)) n += f.text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

const int kCommands[] = {ID_RETRY_COMM,  ID_DOC_OPTIONS,  ID_OFFLINE,       ID_READALL,
                         ID_EMULATOR,    ID_DUMPALL,      ID_READSELECTED,  ID_DUMPSELECTED,
                         ID_RETRIEVE_TOTS, ID_UPLOADFILE, ID_UPGRADEFIRMWARE};

}  // namespace

TEST(DocumentCommandStates, AProgressWindowHoldsEveryCommandAndPullSelectedReachesTheTree) {
    auto sim = StartSim("127.0.22.20");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* doc = OnlineDocument(t, 0x7F001614u);
    ASSERT_NE(doc, nullptr);
    CMainFrame& f = t.Frame();
    auto* list = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(list, nullptr);
    CDirectoryView* tree = list->TreeView();
    const wxTreeItemId system = tree->FindItem("System Directory");
    ASSERT_TRUE(system.IsOk());
    tree->SelectItem(system);
    t.Pump();

    for (int id : kCommands) EXPECT_TRUE(Enabled(f, id)) << id;
    {
        const std::unique_ptr<IProgress> progress = CreateProgress("Working");
        for (int id : kCommands) EXPECT_FALSE(f.IsCommandEnabled(id)) << id;
    }
    for (int id : kCommands) EXPECT_TRUE(Enabled(f, id)) << id;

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
    EXPECT_EQ(upload.kind, 15);
    EXPECT_EQ(upload.direction, 0);
    EXPECT_EQ(upload.controllerAddress, "127.0.22.20");
    EXPECT_EQ(upload.localPath, "");
    EXPECT_TRUE(upload.doNotOpen);
    EXPECT_EQ(upload.session, &doc->Session());
}

TEST(DocumentCommandStates, FirmwareGoesToTheChosenDocumentsController) {
    auto simA = StartSim("127.0.22.21");
    auto simB = StartSim("127.0.22.22");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* a = OnlineDocument(t, 0x7F001615u);
    CFerrolynDoc* b = OnlineDocument(t, 0x7F001616u);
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
    EXPECT_EQ(firmware.kind, 0);
    EXPECT_EQ(firmware.direction, 0);
    EXPECT_EQ(firmware.controllerAddress, "127.0.22.22");
    EXPECT_EQ(firmware.session, &b->Session());

    // No document chosen: nothing is sent anywhere.
    t.Frame().chooserOverride = [](const std::vector<std::string>&) { return -1; };
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_UPGRADEFIRMWARE));
    EXPECT_EQ(t.transfers->requests.size(), 1u);
    t.Frame().chooserOverride = nullptr;
}
