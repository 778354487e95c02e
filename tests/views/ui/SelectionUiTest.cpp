// Push Selected and Pull Selected in the running program: the document's
// commands reach the tree, which transfers its selection with the
// simulated controller on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/stattext.h>
#include <wx/timer.h>

#include "ConfigFixture.h"
#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"
#include "views/SelectionTransfer.h"

using namespace ferrolyn;

namespace {

size_t CountIn(sim::SimController& c, const std::string& prefix) {
    size_t n = 0;
    for (const auto& f : c.Frames(sim::Direction::In))
        if (f.text.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(SelectionWindows, PushAndPullSelectedReachTheTreeFromTheDocument) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.83";
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetTranscriptLimit(0);

    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    ASSERT_NE(data.GetRecipeDirectory(), nullptr);
    data.PortIndex(0);
    data.SetIPAddress(0x7F000053u);
    data.FormatIPAddress();
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);

    auto* list = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(list, nullptr);
    CDirectoryView* tree = list->TreeView();
    const int r = 2;
    CSubdirectory* row = data.GetRecipeDirectory()->GetSubdirectory(r);
    test::ParamIn(row, "recipe_used")->SetValue("1", r);
    wxTreeItemId item = tree->FindItem(wxString::FromUTF8(row->Name().c_str()), tree->FindItem("Recipe Directory"));
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    t.Pump();
    ASSERT_EQ(tree->Frame()->GetSelectedSubdirectory(), row);
    sim.Controller().ClearTranscript();

    // Sent to the document, as the ribbon does when the list pane is active.
    wxCommandEvent push(wxEVT_MENU, ID_DUMPSELECTED);
    ASSERT_TRUE(doc->ProcessEvent(push));
    t.Pump();
    const auto& c = sim.Controller();
    EXPECT_GT(CountIn(sim.Controller(), "DC recipe_config "), 0u);
    EXPECT_GE(CountIn(sim.Controller(), "DC recipe_inj_config "), 44u);
    EXPECT_EQ(c.CountEvents("LO"), 1u);
    EXPECT_EQ(doc->GetLinkState(), kLinkOnline);
    EXPECT_EQ(sim.Controller().Value("recipe_config", "recipe_used", {r + 1}), std::optional<std::string>("1"));

    // Pull: the controller's value comes back and the document is modified.
    sim.Controller().Execute(1, "DC recipe_config recipe_used 03 0");
    test::ParamIn(row, "recipe_used")->SetValue("1", r);
    doc->Modify(false);
    wxCommandEvent pull(wxEVT_MENU, ID_READSELECTED);
    ASSERT_TRUE(doc->ProcessEvent(pull));
    t.Pump();
    EXPECT_EQ(test::ParamIn(row, "recipe_used")->GetValue(r), "0");
    EXPECT_TRUE(doc->IsModified());

    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
    sim.Stop();
}

// While the controller verifies after a push, the progress window and the
// status bar tell the same step.
TEST(SelectionWindows, WhileTheControllerVerifiesTheProgressWindowSaysSo) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.84";
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetTranscriptLimit(0);
    sim.Controller().SetVerifyPolls(8);

    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.PortIndex(0);
    data.SetIPAddress(0x7F000054u);
    data.FormatIPAddress();
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    auto* list = dynamic_cast<CParamListView*>(doc->GetFirstView());
    ASSERT_NE(list, nullptr);
    CDirectoryView* tree = list->TreeView();
    wxTreeItemId item = tree->FindItem("Recipe Directory");
    ASSERT_TRUE(item.IsOk());
    tree->SelectItem(item);
    t.Pump();

    // What the progress window draws each time the status bar reads the
    // verification text.
    std::vector<std::string> shownWhileVerifying;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (t.Frame().GetStatusBar()->GetStatusText(0) != "Waiting for Tarnwick to verify configuration...") return;
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown() && w->GetLabel().StartsWith(kPushSelectionCaption))
                if (auto* text = dynamic_cast<wxStaticText*>(w->FindWindow(11)))
                    shownWhileVerifying.push_back(text->GetLabel().ToStdString());
    });
    look.Start(20);
    wxCommandEvent push(wxEVT_MENU, ID_DUMPSELECTED);
    ASSERT_TRUE(doc->ProcessEvent(push));
    look.Stop();
    t.Pump();

    EXPECT_EQ(sim.Controller().CountEvents("LO"), 1u);
    // Eight polls a quarter of a second apart: the windows are drawn
    // throughout. The first look may come before the progress window's
    // own repaint, which it puts off for a moment after the last one.
    ASSERT_GE(shownWhileVerifying.size(), 4u) << "the windows were not drawn while the controller verified";
    for (size_t i = 1; i < shownWhileVerifying.size(); ++i)
        EXPECT_EQ(shownWhileVerifying[i], "Tarnwick is checking your entries...") << "look " << i;

    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
    sim.Stop();
}

}  // namespace
