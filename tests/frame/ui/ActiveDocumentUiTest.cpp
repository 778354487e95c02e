// The main window with several documents open, as the user moves between
// them and leaves: Exit's save questions, the status bar's link panes and
// the terminal's ribbon buttons follow the document in front, against the
// simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/aui/aui.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "OnlineConfiguration.h"
#include "RibbonState.h"
#include "Screenshot.h"
#include "document/ui/CFerrolynDoc.h"
#include "frame/ui/CMainFrame.h"
#include "online/ui/CEmulatorView.h"
#include "resources/CommandButtons.h"
#include "resources/CommandIds.h"
#include "sim/Simulator.h"

using namespace ferrolyn;

namespace {

// The simulator at 127.0.23.n, and a new configuration online with it.
std::unique_ptr<sim::Simulator> StartSim(int n) { return test::StartSimulator("127.0.23." + std::to_string(n)); }
CFerrolynDoc* OnlineConfiguration(FrameTestApp& t, int n) {
    return test::OnlineConfiguration(t, 0x7F001700u | static_cast<uint32_t>(n));
}

// Brings the view's window to the front, as a click on its tab does.
void Show(FrameTestApp& t, wxView* view) {
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) child->Activate();
    t.Pump();
    t.Pump();
}

size_t Tabs(FrameTestApp& t) {
    wxAuiNotebook* tabs = t.Frame().GetNotebook();
    return tabs ? tabs->GetPageCount() : 0;
}

}  // namespace

// Exit with unsaved documents: a Cancel at any save question leaves every
// document open as it was, its changes and its link kept, whatever was
// answered before.
TEST(ActiveDocuments, CancelAtAnExitQuestionLeavesEveryDocumentOpen) {
    auto sim = StartSim(1);
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* config = OnlineConfiguration(t, 1);
    ASSERT_NE(config, nullptr);
    config->Modify(true);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_REPORT));
    t.Pump();
    ASSERT_EQ(t.Docs().GetDocumentsVector().size(), 2u);
    wxDocument* report = t.Docs().GetDocumentsVector().back();
    report->Modify(true);
    const size_t tabs = Tabs(t);
    const std::vector<std::string> questions = {
        "Save changes to " + config->GetUserReadableName().utf8_string() + "?",
        "Save changes to " + report->GetUserReadableName().utf8_string() + "?"};

    // No to the configuration, Cancel to the report.
    t.messages.Answer(IDNO);
    t.messages.Answer(IDCANCEL);
    t.Frame().DispatchCommand(ID_APP_EXIT);
    t.Pump();
    EXPECT_EQ(t.messages.Texts(), questions);
    ASSERT_EQ(t.Docs().GetDocumentsVector().size(), 2u);
    EXPECT_EQ(t.Docs().GetDocumentsVector()[0], config);
    EXPECT_EQ(Tabs(t), tabs);
    EXPECT_TRUE(t.Frame().IsShown());
    EXPECT_EQ(config->GetLinkState(), kLinkOnline);
    EXPECT_EQ(sim->Controller().CountEvents("LO"), 0u);
    // The configuration answered No keeps its changes: closing it later
    // still asks.
    EXPECT_TRUE(config->IsModified());
    EXPECT_TRUE(report->IsModified());

    t.messages.Clear();
    config->Modify(false);
    report->Modify(false);
}

// The status bar's link pane names the link of the document in front, and
// says so when that document has none.
TEST(ActiveDocuments, TheLinkPaneShowsTheLinkOfTheDocumentInFront) {
    auto sim = StartSim(2);
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* online = OnlineConfiguration(t, 2);
    ASSERT_NE(online, nullptr);
    auto* offline = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(offline->GetLinkState(), kLinkOnline);

    Show(t, online->GetFirstView());
    EXPECT_EQ(t.Frame().GetPaneText(1), "ONLINE");
    EXPECT_EQ(t.Frame().GetPaneText(2), "TCP/IP: 127.0.23.2:7734");
    Show(t, offline->GetFirstView());
    EXPECT_EQ(t.Frame().GetPaneText(2), "Comm Not Enabled");
    SaveScreenshot(t.Frame(), "link_pane_offline_document");
    Show(t, online->GetFirstView());
    EXPECT_EQ(t.Frame().GetPaneText(2), "TCP/IP: 127.0.23.2:7734");
}

// The terminal's command buttons act on the terminal in front: with another
// window there they are drawn greyed, as a click would do nothing.
TEST(ActiveDocuments, TheTerminalButtonsAreUsableOnlyWithTheTerminalInFront) {
    auto sim = StartSim(3);
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* terminalDoc = OnlineConfiguration(t, 3);
    ASSERT_NE(terminalDoc, nullptr);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_EMULATOR));
    t.Pump();
    CEmulatorView* terminal = nullptr;
    for (wxView* v : terminalDoc->GetViewsVector())
        if (auto* e = dynamic_cast<CEmulatorView*>(v)) terminal = e;
    ASSERT_NE(terminal, nullptr);
    auto* other = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(other, nullptr);

    const int button = CommandPanels[0].buttons[0].id;
    struct Front {
        const char* name;
        wxView* view;
        bool usable;
    };
    const Front fronts[] = {
        {"another document's window", other->GetFirstView(), false},
        {"the terminal", terminal, true},
        {"the terminal's own configuration window", terminalDoc->GetFirstView(), false},
    };
    for (const Front& f : fronts) {
        SCOPED_TRACE(f.name);
        Show(t, f.view);
        EXPECT_EQ(RibbonDrawsEnabled(t.Frame(), RIBBON_PAGE_EMULATOR, button), std::optional<bool>(f.usable));
    }
}
