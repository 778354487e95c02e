// Reading the totals of the simulated controller in process, over a
// configuration session's link, with the fixture plant.scn.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TotalsTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigSession.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "online/SessionTotalsHost.h"
#include "base/Messages.h"
#include "base/Progress.h"
#include "sim/SimScenario.h"
#include "sim/Simulator.h"

using namespace ferrolyn;
using test::Column;
using test::Texts;

namespace {

// The window half of the host: the progress and the status line recorded.
class RecordingTotalsHost : public SessionTotalsHost {
public:
    using SessionTotalsHost::SessionTotalsHost;
    std::unique_ptr<IProgress> CreateProgress(const std::string&) override {
        return std::make_unique<ForwardingProgress>(progress);
    }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }

    RecordingProgress progress;
    Texts statuses;
};

// A network document on `address` whose six arms answer at 1..6, linked to
// a simulator that plays plant.scn.
struct Plant {
    sim::Simulator sim;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    SystemClock clock;
    ConfigSession session{nullptr, clock};
    ConfigDocument& doc = session.Document();
    RecordingTotalsHost host{session};

    explicit Plant(const std::string& address) : sim([&] {
        sim::SimulatorOptions o;
        o.address = address;
        return o;
    }()) {
        sim.Start();
        std::ifstream scenario(std::string(FERROLYN_SOURCE_DIR) + "/tests/online/plant.scn");
        sim::ApplyScenario(sim.Controller(), scenario);
        doc.PortIndex(0);
        doc.StationAddress(1);
        for (int arm = 0; arm < 6; ++arm) doc.ArmAddress(arm, arm + 1);
        doc.ProtocolType(0);
        doc.SetIPAddress(IpOf(address));
        doc.FormatIPAddress();
        // Silence costs a second, not the default time-out.
        session.Link().SetNetworkFactory([this](const std::string& host, int) {
            auto p = std::make_shared<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
            p->SetTimeout(1);
            return std::shared_ptr<TarnProtocol>(p);
        });
        session.Link().SetStatusSink([](int, const std::string&) {});
    }
    ~Plant() { session.Link().Disconnect(); }

    static uint32_t IpOf(const std::string& dotted) {
        uint32_t ip = 0;
        size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t dot = dotted.find('.', at);
            ip = (ip << 8) | static_cast<uint32_t>(std::stoul(dotted.substr(at, dot - at)));
            at = dot + 1;
        }
        return ip;
    }
    size_t Count(const std::string& text) {
        size_t n = 0;
        for (const auto& f : sim.Controller().Frames(sim::Direction::In)) n += f.text == text ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(TotalsSim, ReadsThePlantsTotals) {
    Plant p("127.0.22.1");
    ASSERT_EQ(p.session.Link().Connect(false, false), kLinkOnline);
    TotalsReader reader(p.host);
    ASSERT_EQ(reader.ReadTotals(), TotalsOutcome::Read);

    EXPECT_EQ(Column(reader.Products(), 0), (Texts{"Arm 1 - ", " Regular", " Premium", "--------", "Arm 1 Total:",
                                                   "   ", "Arm 2 - ", " Diesel"}));
    EXPECT_EQ(reader.Products().rows[1], (Texts{" Regular", "1500.0", "1510.4", "1498.6", "1502.7", "1120.2"}));
    // Premium never moved: one question, its zero in all five columns.
    EXPECT_EQ(reader.Products().rows[2], (Texts{" Premium", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(p.Count("VT R P2"), 1u);
    EXPECT_EQ(p.Count("VT G P2"), 0u);
    EXPECT_EQ(reader.Products().rows[4], (Texts{"Arm 1 Total:", "1500", "1510", "1499", "1503", "1120"}));
    // Diesel's first total is refused: its cell says so, and the other four
    // are still read.
    EXPECT_EQ(reader.Products().rows[7], (Texts{" Diesel", "refused NO30", "800.0", "790.5", "795.0", "600.0"}));

    EXPECT_EQ(reader.Additives().rows,
              (std::vector<Texts>{{"Additive 1", "25.5"}, {"Additive 2", "40.0"}, {"Additive 3", "refused NO30"}}));
    Texts a02;
    for (const auto& f : p.sim.Controller().Frames(sim::Direction::In))
        if (f.text == "VT A02") a02.push_back(std::to_string(f.address));
    EXPECT_EQ(a02, (Texts{"1", "2"}));
    // Recipe 2 is on no arm, recipe 7 on an arm no controller has.
    EXPECT_EQ(reader.Recipes().rows, (std::vector<Texts>{{" Unleaded Mix", "300.0", "301.0", "299.0", "300.5", "225.0"}}));
    EXPECT_EQ(p.Count("PV 02 002") + p.Count("PV 07 002"), 0u);

    EXPECT_EQ(p.host.progress.GetUpper(), 5 * 3 + 24 + 250);
    EXPECT_EQ(p.host.statuses.back(),
              "Values read; the controller refused 2 reads: VT R P1 at arm 2 (NO30), VT A03 at every arm (NO30)");
    EXPECT_TRUE(p.messages.Requests().empty());

    // Products kept for the whole controller: no sums.
    p.sim.Controller().SetProgram("CF", 2, "6");
    ASSERT_EQ(reader.ReadTotals(), TotalsOutcome::Read);
    EXPECT_EQ(Column(reader.Products(), 0), (Texts{"Arm 1 - ", " Regular", " Premium", "   ", "Arm 2 - ", " Diesel"}));
}

TEST(TotalsSim, ASilentControllerEndsTheReadingAndTheLinkGoesBackToArmOne) {
    Plant p("127.0.22.2");
    ASSERT_EQ(p.session.Link().Connect(false, false), kLinkOnline);
    // Arm 2 is read first; its first total never comes.
    p.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "VT R P1", 2, 1));
    TotalsReader reader(p.host);
    EXPECT_EQ(reader.ReadTotals(), TotalsOutcome::CommError);
    EXPECT_EQ(reader.Status(), "Read Aborted due to communications error");
    // The link failure was reported, with OK and Cancel.
    ASSERT_EQ(p.messages.Requests().size(), 1u);
    EXPECT_EQ(p.messages.Requests()[0].type & 0xF, static_cast<unsigned>(MB_OKCANCEL));

    // The next question on the link goes to arm 1's controller.
    ASSERT_TRUE(p.session.Link().SendQuery("PV CF 001"));
    const auto frames = p.sim.Controller().Frames(sim::Direction::In);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "PV CF 001");
    EXPECT_EQ(frames.back().address, 1);
}
