// Push Selected and Pull Selected in the running program: the document's
// commands reach the tree, which transfers its selection with the
// simulated controller on loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ConfigFixture.h"
#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "shell/ui/CChildFrame.h"
#include "shell/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"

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

}  // namespace
