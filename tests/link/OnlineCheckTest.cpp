// The online check against the in-process simulated controller.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NoArmsCheckDocument.h"
#include "link/OnlineCheck.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "base/Messages.h"
#include "sim/Simulator.h"

using namespace ferrolyn;

namespace {

// A document for the check: `arms` holds each arm's address by zero-based arm index, `numArms` is
// the arms-in-use parameter text, and `offlineCalls` and `shown` record what the check did to the
// document. Its protocol talks to the simulator at the same loopback address as the test's Bench.
struct FakeDocument : OnlineCheckDocument {
    std::vector<int> arms{1, 2, 3, 4, 5, 6};
    int station = 1;
    std::optional<std::string> numArms = std::string("6");
    SystemClock clock;
    std::unique_ptr<TerminalProtocol> protocol;
    int offlineCalls = 0;
    std::vector<std::string> shown;

    explicit FakeDocument(const std::string& host) {
        protocol = std::make_unique<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
        protocol->SetTimeout(1);
    }
    int GetArmCount() override { return static_cast<int>(arms.size()); }
    // Indexes `arms` directly. With {1, 0, 3, ...}, arm index 1 has address 0, and the check
    // reports that arm as "Arm 2".
    int ArmAddress(int arm) override { return arms[static_cast<size_t>(arm)]; }
    int StationAddress() override { return station; }
    TarnProtocol* GetProtocol() override { return protocol.get(); }
    void OnOffline() override { ++offlineCalls; }
    std::optional<std::string> NumPhysicalArmsText() override { return numArms; }
    void ShowCheckMessage(const std::string& text) override { shown.push_back(text); }
};

// Each test gives its Bench and its document the same loopback address, one that differs from
// every other test's.
sim::SimulatorOptions Options(const std::string& address) {
    sim::SimulatorOptions o;
    o.address = address;
    return o;
}

// `scope` is declared after `messages`, so it is built after it and undone before it. While the
// Bench lives, any message box request goes into `messages`. The canned reply gives the link-level
// read a level of 1, which draws no warning.
struct Bench {
    sim::Simulator sim;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    explicit Bench(const std::string& address) : sim(Options(address)) {
        sim.Start();
        sim.Controller().SetCannedReply("DV comm_config com_lnk_prog", "DV comm_config com_lnk_prog 1");
    }
    // Lists the frames the controller received, in arrival order, as address and text pairs.
    // Outgoing replies are left out.
    std::vector<std::pair<int, std::string>> Commands() {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& f : sim.Controller().Frames(sim::Direction::In)) out.emplace_back(f.address, f.text);
        return out;
    }
};

using Commands = std::vector<std::pair<int, std::string>>;

}  // namespace

// A full check without the skip flag sends one link-level read to the station address. It then
// sends one "HI" to each arm address in arm order.
TEST(OnlineCheck, EveryAddressAnswers) {
    Bench bench("127.0.0.40");
    FakeDocument doc("127.0.0.40");
    EXPECT_TRUE(RunOnlineCheck(true, doc, false));
    EXPECT_EQ(bench.Commands(), (Commands{{1, "DV comm_config com_lnk_prog"}, {1, "HI"}, {2, "HI"}, {3, "HI"},
                                          {4, "HI"}, {5, "HI"}, {6, "HI"}}));
    EXPECT_TRUE(doc.shown.empty());
    EXPECT_EQ(doc.offlineCalls, 0);
}

// Address 2 is left out of the answering set, so the second arm's "HI" goes unanswered.
TEST(OnlineCheck, SilentArmStopsTheProbeAndTakesTheDocumentOffline) {
    Bench bench("127.0.0.41");
    bench.sim.Controller().SetAnsweringAddresses({1, 3, 4, 5, 6});
    FakeDocument doc("127.0.0.41");
    // Begin and Run drive the check directly, so its state can be inspected afterwards.
    OnlineCheck check(doc, false, false);
    check.Begin();
    check.Run();
    EXPECT_FALSE(check.Passed(true));
    EXPECT_EQ(check.FailedAddresses(), std::vector<int>{2});
    EXPECT_EQ(doc.offlineCalls, 1);
    // Not a full check: no link-level read, and arm 3 is never asked. The
    // unanswered "HI" is followed by the resynchronisation's, to the same
    // address, until the controller counts as gone.
    EXPECT_EQ(bench.Commands(), (Commands{{1, "HI"}, {2, "HI"}, {2, "HI"}, {2, "HI"}}));
    EXPECT_EQ(doc.shown, std::vector<std::string>{
                             "Ferrolyn was not able to communicate with address 2 as defined in Document Options.\n\n"
                             "Please verify arm address settings in Document Options and try again."});
    // The document shows the text; the check never opens a box itself.
    EXPECT_TRUE(bench.messages.Requests().empty());
}

// Only the first N arms count as in use, where N is the number in `numArms`. In the first case N
// is 2, so the address 0 at arm index 3 is never reported. A check that is not full passes even
// when an address is 0. The third argument, true, skips the level read.
TEST(OnlineCheck, ArmsInUseWithoutAnAddress) {
    Bench bench("127.0.0.42");
    struct Case {
        std::vector<int> arms;
        std::optional<std::string> numArms;
        bool full;
        bool passes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{1, 0, 3, 0, 5, 6}, "2", true, false,
         "Ferrolyn has Arm 2 configured for use, but the arm address is 0.\n\n"
         "Please verify arm address settings in Document Options and try again."},
        {{1, 0, 0, 4, 5, 6}, "4", true, false,
         "Ferrolyn has Arms 2, 3 configured for use, but the arm address is 0.\n\n"
         "Please verify arm address settings in Document Options and try again."},
        {{1, 2, 3, 0, 5, 6}, "1", true, true, ""},
        {{1, 0, 3, 0, 5, 6}, "2", false, true, ""},
        // Text that is not a number reads as no arms in use.
        {{1, 0, 3, 4, 5, 6}, "two", true, true, ""},
        // Without the parameter every arm of the document counts.
        {{1, 2, 3, 4, 5, 0}, std::nullopt, true, false,
         "Ferrolyn has Arm 6 configured for use, but the arm address is 0.\n\n"
         "Please verify arm address settings in Document Options and try again."},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh document, and the cleared transcript makes Commands show only
        // this case's frames.
        bench.sim.Controller().ClearTranscript();
        FakeDocument doc("127.0.0.42");
        doc.arms = c.arms;
        doc.numArms = c.numArms;
        EXPECT_EQ(RunOnlineCheck(c.full, doc, true), c.passes) << c.text;
        EXPECT_EQ(doc.shown.empty() ? std::string() : doc.shown[0], c.text);
        // Addresses 0 are never sent to.
        for (const auto& [address, text] : bench.Commands()) EXPECT_NE(address, 0);
    }
}

// The link-level read goes to the station address, here 7. Every address answers, so the one
// failure comes from the level of 0 alone.
TEST(OnlineCheck, CommLinkProgrammingZeroWarnsAndSendsNoHi) {
    Bench bench("127.0.0.43");
    bench.sim.Controller().SetCannedReply("DV comm_config com_lnk_prog", "DV comm_config com_lnk_prog 0");
    FakeDocument doc("127.0.0.43");
    doc.station = 7;
    bench.sim.Controller().SetAnsweringAddresses({1, 2, 3, 4, 5, 6, 7});
    OnlineCheck check(doc, true, false);
    check.Begin();
    check.Run();
    EXPECT_TRUE(check.LinkWarning());
    EXPECT_TRUE(check.Busy());
    EXPECT_EQ(check.FailedCount(), 1);
    EXPECT_FALSE(check.Passed(true));
    EXPECT_EQ(bench.Commands(), (Commands{{7, "DV comm_config com_lnk_prog"}}));
    EXPECT_EQ(doc.shown, std::vector<std::string>{OnlineCheck::kLinkWarning});
    // Still busy: the box ends on the third tick.
    EXPECT_FALSE(check.Tick());
    EXPECT_FALSE(check.Tick());
    EXPECT_TRUE(check.Tick());

    // The skip flag leaves the level unread even in a full check.
    bench.sim.Controller().ClearTranscript();
    doc.shown.clear();
    // With the skip flag set, the same document passes. Its first frame is the "HI" to address 1,
    // not the level read.
    EXPECT_TRUE(RunOnlineCheck(true, doc, true));
    EXPECT_EQ(bench.Commands().front(), (std::pair<int, std::string>{1, "HI"}));
}

TEST(OnlineCheck, ShortOrRefusedLevelRepliesAreNoWarning) {
    Bench bench("127.0.0.44");
    FakeDocument doc("127.0.0.44");
    // A reply too short to hold the level must not be read past its end.
    bench.sim.Controller().SetCannedReply("DV comm_config com_lnk_prog", "DV");
    EXPECT_TRUE(RunOnlineCheck(true, doc, false));
    // The refusal matches the level read's text. Like the two-character reply before it, it leaves
    // the check passing with nothing shown.
    bench.sim.Controller().AddFault(sim::Fault::Refuse(5, "DV comm_config*"));
    EXPECT_TRUE(RunOnlineCheck(true, doc, false));
    EXPECT_TRUE(doc.shown.empty());
}

// This document's check has no arms to probe, so Run sends nothing.
TEST(OnlineCheck, BoxEndsAtTheFirstTickAfterTheCheck) {
    test::NoArmsCheckDocument doc;
    OnlineCheck check(doc, false, false);
    // Ended before the probe ran: failed.
    EXPECT_FALSE(check.Passed(true));
    check.Begin();
    check.Run();
    EXPECT_TRUE(check.Tick());
    EXPECT_TRUE(check.Passed(true));
    // Even after a clean probe and a finished box, Passed(false) reports failure.
    EXPECT_FALSE(check.Passed(false));
    // A runner that reports Cancel fails the check.
    const OnlineCheckRunner cancelled = [](OnlineCheck& c) {
        c.Begin();
        c.Run();
        return false;
    };
    EXPECT_FALSE(RunOnlineCheck(false, doc, false, cancelled));
    EXPECT_TRUE(RunOnlineCheck(false, doc, false));
}
