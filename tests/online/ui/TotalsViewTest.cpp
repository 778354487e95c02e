// The totals window in the running program against the simulator playing
// plant.scn: one window per document, its lists, printing and closing while
// the program is busy.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "FrameTestApp.h"
#include "RibbonState.h"
#include "Screenshot.h"
#include "document/ui/CFerrolynDoc.h"
#include "online/ui/CTotalsFrame.h"
#include "online/ui/CTotalsView.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/ui/CMainFrame.h"
#include "sim/SimScenario.h"
#include "base/ui/CLinePrintout.h"
#include "sim/Simulator.h"

using namespace ferrolyn;

namespace {

using Texts = std::vector<std::string>;

// Pumps until `done` or a generous limit of rounds.
bool PumpUntil(FrameTestApp& t, const std::function<bool()>& done) {
    // At most 2000 rounds with a 5 ms sleep each, so a condition that never comes costs at least
    // ten seconds. The result is `done()` asked once more, so a condition met during the last pump
    // still counts.
    for (int i = 0; i < 2000 && !done(); ++i) {
        t.Pump();
        wxMilliSleep(5);
    }
    return done();
}

// Starts the simulator on `address`, then loads plant.scn from the source tree into its
// controller. Each test declares the returned simulator before its `FrameTestApp`, so the
// simulator is destroyed after the program and its documents.
std::unique_ptr<sim::Simulator> StartPlant(const std::string& address) {
    sim::SimulatorOptions options;
    options.address = address;
    auto s = std::make_unique<sim::Simulator>(options);
    s->Start();
    std::ifstream scenario(std::string(FERROLYN_SOURCE_DIR) + "/tests/online/plant.scn");
    sim::ApplyScenario(s->Controller(), scenario);
    return s;
}

// A new configuration document online with 127.0.22.n, arms at 1..6.
CFerrolynDoc* OnlineDocument(FrameTestApp& t, int n) {
    // Gives null both when no configuration document is made and when `Connect` does not come back
    // `kLinkOnline`. The `EXPECT_FALSE` below only records a failure and lets the setup go on.
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    if (!doc) return nullptr;
    // Offline until told where its controller is.
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_RETRIEVE_TOTS));
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F001600u | static_cast<uint32_t>(n));
    data.FormatIPAddress();
    data.StationAddress(1);
    // Arm index 0..5 answers at controller address 1..6.
    for (int arm = 0; arm < 6; ++arm) data.ArmAddress(arm, arm + 1);
    // Two arms, as the plant has: the additives are asked of both.
    test::SetMeteredArms(data, 2, 1);
    return doc->Connect(false, false) == kLinkOnline ? doc : nullptr;
}

// Null both when the document has no totals view and when that view is not a `CTotalsView`.
CTotalsView* TotalsOf(CFerrolynDoc& doc) { return dynamic_cast<CTotalsView*>(doc.GetTotalsView()); }

// Counts the document's views itself instead of trusting `GetTotalsView`, so a second totals
// window would show up here as 2.
int TotalsViewCount(CFerrolynDoc& doc) {
    int n = 0;
    for (wxView* v : doc.GetViewsVector()) n += dynamic_cast<CTotalsView*>(v) ? 1 : 0;
    return n;
}

// One text per list row, in row order, taken from `column` and converted to UTF-8 so it compares
// with `std::string` literals.
Texts Column(wxListCtrl* list, int column) {
    Texts out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column).ToStdString(wxConvUTF8));
    return out;
}

// `rfind` from position 0 is a prefix test. A read that ends any other way never matches, and
// `PumpUntil` then runs out its rounds and fails.
bool ReadDone(CFerrolynDoc& doc) {
    CTotalsView* v = TotalsOf(doc);
    return v && v->StatusText().rfind("Values read", 0) == 0;
}

// Counts frames the controller received whose text matches exactly, on every address.
size_t Count(sim::Simulator& s, const std::string& text) {
    size_t n = 0;
    for (const auto& f : s.Controller().Frames(sim::Direction::In)) n += f.text == text ? 1 : 0;
    return n;
}

}  // namespace

TEST(TotalsViewUi, OneWindowPerDocumentShowingTheControllersTotals) {
    auto plant = StartPlant("127.0.22.10");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* doc = OnlineDocument(t, 10);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(ShownEnabled(t.Frame(), ID_RETRIEVE_TOTS));

    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRIEVE_TOTS));
    // The command only starts the read; the window fills while events are pumped.
    ASSERT_TRUE(PumpUntil(t, [&] { return ReadDone(*doc); }));
    CTotalsView* view = TotalsOf(*doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Frame()->GetTitle(), doc->GetUserReadableName() + " - Nonresettable Totals");
    EXPECT_EQ(view->Frame()->HelpContext(), 150);
    EXPECT_EQ(Column(view->ProductsList(), 0), (Texts{"Arm 1 - ", " Regular", " Premium", "--------", "Arm 1 Total:",
                                                      "   ", "Arm 2 - ", " Diesel"}));
    // Header, separator and blank rows leave the value columns empty or repeat their dashes. A
    // refused read shows its code instead of a number.
    EXPECT_EQ(Column(view->ProductsList(), 1), (Texts{"", "1500.0", "0", "--------", "1500", "", "", "refused NO30"}));
    EXPECT_EQ(Column(view->ProductsList(), 5), (Texts{"", "1120.2", "0", "--------", "1120", "", "", "600.0"}));
    EXPECT_EQ(Column(view->AdditivesList(), 1), (Texts{"25.5", "40.0", "refused NO30"}));
    EXPECT_EQ(view->StatusText(),
              "Values read; the controller refused 2 reads: VT R P1 at arm 2 (NO30), VT A03 at every arm (NO30)");
    EXPECT_EQ(Column(view->RecipesList(), 0), Texts{" Unleaded Mix"});
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(view->RecipesList()->GetColumn(4, heading));
    EXPECT_EQ(heading.GetText(), "GSV");

    // The selection of the configuration window is out of sight here: Pull
    // and Push Selected wait until that window is the active one again.
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_READSELECTED));
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_DUMPSELECTED));
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_READALL));

    // The window filled from plant.scn, for a reviewer.
    SaveScreenshot(t.Frame(), "totals_window");

    // A second command activates the same window and reads nothing.
    const size_t reads = Count(*plant, "PV CF 020");
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRIEVE_TOTS));
    t.Pump();
    EXPECT_EQ(TotalsOf(*doc), view);
    EXPECT_EQ(TotalsViewCount(*doc), 1);
    EXPECT_EQ(Count(*plant, "PV CF 020"), reads);

    // Once it is closed the command opens a new one, which reads again.
    view->Frame()->Close();
    ASSERT_TRUE(PumpUntil(t, [&] { return TotalsViewCount(*doc) == 0; }));
    EXPECT_EQ(doc->GetTotalsView(), nullptr);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRIEVE_TOTS));
    ASSERT_TRUE(PumpUntil(t, [&] { return ReadDone(*doc); }));
    EXPECT_EQ(TotalsViewCount(*doc), 1);
    EXPECT_EQ(Count(*plant, "PV CF 020"), reads + 1);
    EXPECT_TRUE(t.messages.Requests().empty());
}

TEST(TotalsViewUi, PrintAndCloseWaitWhileTheProgramIsBusy) {
    auto plant = StartPlant("127.0.22.11");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* doc = OnlineDocument(t, 11);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRIEVE_TOTS));
    ASSERT_TRUE(PumpUntil(t, [&] { return ReadDone(*doc); }));
    CTotalsView* view = TotalsOf(*doc);
    ASSERT_NE(view, nullptr);
    // Sends the button's own click event straight to it. No real mouse or focus is involved.
    auto press = [](wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    };

    {
        // While `busy` lives, Print must be disabled, `PrintTotals` must refuse, and Close must
        // leave the window open. `UpdateWindowUI` refreshes the enabled state at once instead of
        // waiting for idle time. The two pumps give a deferred close the chance to happen.
        const BusyGuard busy;
        view->Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(view->PrintButton()->IsEnabled());
        EXPECT_FALSE(view->PrintTotals(false));
        press(view->CloseButton());
        t.Pump();
        t.Pump();
        EXPECT_EQ(TotalsOf(*doc), view);
    }
    // The guard is gone, so the same refresh has to enable Print again.
    view->Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(view->PrintButton()->IsEnabled());

    // What the printout lays out is what the window shows.
    std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
    auto* lines = dynamic_cast<CLinePrintout*>(printout.get());
    ASSERT_NE(lines, nullptr);
    // A letter-sized page of 850×1100 pixels gives `Layout` a device context to measure with. The
    // three pages follow from that size.
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    lines->Layout(dc);
    EXPECT_EQ(lines->GetPageCount(), 3);
    bool diesel = false;
    for (const auto& l : lines->Lines())
        diesel = diesel || (l.page == 1 && l.text.rfind("      Diesel refused NO30        800.0", 0) == 0);
    EXPECT_TRUE(diesel);

    press(view->CloseButton());
    ASSERT_TRUE(PumpUntil(t, [&] { return TotalsViewCount(*doc) == 0; }));
    EXPECT_EQ(doc->GetTotalsView(), nullptr);
}

// Retrieve Totalizers against a controller that refuses every value: the
// window says which reads were refused, and shows no refusal as a value.
TEST(TotalsViewUi, AControllerThatRefusesEveryReadIsSaidSo) {
    auto plant = StartPlant("127.0.22.12");
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CFerrolynDoc* doc = OnlineDocument(t, 12);
    ASSERT_NE(doc, nullptr);
    // Two faults make the controller refuse every VT query and every "PV P" query with code 14.
    // This is what turns every value in the window into "refused NO14".
    plant->Controller().AddFault(sim::Fault::Refuse(14, "VT *", -1, -1));
    plant->Controller().AddFault(sim::Fault::Refuse(14, "PV P*", -1, -1));
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_RETRIEVE_TOTS));
    ASSERT_TRUE(PumpUntil(t, [&] { return ReadDone(*doc); }));
    CTotalsView* view = TotalsOf(*doc);
    ASSERT_NE(view, nullptr);
    const std::string status = view->StatusText();
    // The status names the first three refusals and counts the rest: 3 named plus 23 more makes
    // 26.
    EXPECT_EQ(status, "Values read; the controller refused 26 reads: PV P1 101 at arm 2 (NO14), VT R P1 at arm 2 "
                      "(NO14), VT G P1 at arm 2 (NO14), and 23 more");
    // NO14 may appear only as the whole cell "refused NO14", never inside something drawn as a
    // value.
    for (int column = 1; column <= 5; ++column)
        for (const std::string& cell : Column(view->ProductsList(), column))
            EXPECT_TRUE(cell.find("NO14") == std::string::npos || cell == "refused NO14") << cell;
    EXPECT_EQ(Column(view->ProductsList(), 0), (Texts{"Arm 1 - ", "refused NO14", "refused NO14", "--------",
                                                      "Arm 1 Total:", "   ", "Arm 2 - ", "refused NO14"}));
    EXPECT_EQ(Column(view->AdditivesList(), 1), (Texts{"refused NO14", "refused NO14", "refused NO14"}));
    // Each column draws a refused cell whole, not cut to "refused ..." that
    // hides the code.
    for (wxListCtrl* list : {view->ProductsList(), view->AdditivesList(), view->RecipesList()}) {
        // The width a column needs is the rendered text plus 8 device-independent pixels of
        // padding. Anything narrower would cut the code off.
        const int needed = list->GetTextExtent("refused NO14").x + list->FromDIP(8);
        for (int column = 0; column < list->GetColumnCount(); ++column)
            EXPECT_GE(list->GetColumnWidth(column), needed) << "column " << column;
    }
    SaveScreenshot(t.Frame(), "totals_refused");
    EXPECT_TRUE(t.messages.Requests().empty());
}
