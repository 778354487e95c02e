// A configuration document's link against the in-process simulated
// controller: connect outcomes, logout and its verify poll, queries, the
// options, and two documents sharing one serial port.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/ConfigDocument.h"
#include "document/DocumentLink.h"
#include "link/PortTable.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "link/MiniProtocol.h"
#include "platform/Profile.h"
#include "base/Messages.h"
#include "sim/Simulator.h"
#include "PumpingClock.h"

using namespace ferrolyn;

namespace {

uint32_t Loopback(int n) { return 0x7F000000u | static_cast<uint32_t>(n); }

// A network document on 127.0.0.n with the template's addresses.
void SetUpNetworkDocument(ConfigDocument& doc, int n, int protocol = 0) {
    doc.PortIndex(0);
    doc.StationAddress(1);
    for (int arm = 0; arm < 6; ++arm) doc.ArmAddress(arm, arm + 1);
    doc.ProtocolType(protocol);
    doc.SetIPAddress(Loopback(n));
    doc.FormatIPAddress();
    doc.SetSerialSettings("38400,N,8,1");
}

// Short receive time-outs, so silence costs a second.
std::shared_ptr<TarnProtocol> QuickProtocolOn(const std::string& host, int choice, Clock& clock) {
    std::shared_ptr<TarnProtocol> p;
    if (choice == 0) p = std::make_shared<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
    else p = std::make_shared<MiniProtocol>(host, kControllerTcpPort, choice, 1, clock);
    p->SetTimeout(1);
    return p;
}

struct Bench {
    sim::Simulator sim;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    FakeClock clock;
    // The controller's replies take real time to come.
    SystemClock network;
    ConfigDocument doc;
    DocumentLink link{doc, clock};
    std::vector<std::pair<int, std::string>> panes;

    explicit Bench(int n, sim::SimulatorOptions options = {}) : sim([&] {
        options.address = "127.0.0." + std::to_string(n);
        return options;
    }()) {
        sim.Start();
        SetUpNetworkDocument(doc, n);
        link.SetNetworkFactory(
            [this](const std::string& host, int choice) { return QuickProtocolOn(host, choice, network); });
        link.SetStatusSink([this](int pane, const std::string& text) { panes.emplace_back(pane, text); });
    }
    std::vector<std::string> Commands() {
        std::vector<std::string> out;
        for (const auto& f : sim.Controller().Frames(sim::Direction::In)) out.push_back(f.text);
        return out;
    }
    std::string LastPane(int pane) {
        for (auto it = panes.rbegin(); it != panes.rend(); ++it)
            if (it->first == pane) return it->second;
        return {};
    }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(DocumentLink, ConnectOutcomes) {
    Bench b(45);
    // Normal and quick.
    EXPECT_EQ(b.link.Connect(false, false), kLinkOnline);
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOnline);
    EXPECT_TRUE(b.doc.IsOnline());
    EXPECT_EQ(b.LastPane(0), "Ferrolyn Ready");
    EXPECT_EQ(b.LastPane(1), "ONLINE");
    EXPECT_EQ(b.LastPane(2), "TCP/IP: 127.0.0.45:7734");
    EXPECT_EQ(b.link.Connect(true, false), kLinkReadOnly);
    EXPECT_EQ(b.LastPane(1), "Read Only");
    EXPECT_TRUE(b.messages.Requests().empty());

    // Echo: a reply arrived, but it is our own command.
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Echo, "HI"));
    EXPECT_EQ(b.link.Connect(false, false), kLinkOffline);
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kEchoText});

    // A refusal of "HI" leaves the document Read Only.
    b.messages.Clear();
    b.sim.Controller().AddFault(sim::Fault::Refuse(5, "HI"));
    EXPECT_EQ(b.link.Connect(false, false), kLinkReadOnly);
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kNotRecognisedText});

    // Silence.
    b.messages.Clear();
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "HI"));
    EXPECT_EQ(b.link.Connect(false, false), kLinkOffline);
    EXPECT_EQ(b.LastPane(1), "Offline");
    EXPECT_TRUE(b.messages.Requests().empty());

    // No port.
    ConfigDocument none;
    DocumentLink noLink(none, b.clock);
    EXPECT_EQ(noLink.Connect(false, false), kLinkNone);
    EXPECT_EQ(none.LinkState(-1), kLinkNone);
    EXPECT_FALSE(noLink.EnsureOnline(true));
}

TEST(DocumentLink, ConnectWithTheOnlineCheckAndTheMiniFraming) {
    Bench b(46);
    b.doc.ProtocolType(1);
    EXPECT_EQ(b.link.Connect(false, true), kLinkOnline);
    EXPECT_EQ(b.Commands(), (Texts{"HI", "HI", "HI", "HI", "HI", "HI", "HI"}));
    EXPECT_NE(dynamic_cast<MiniProtocol*>(b.doc.GetProtocol()), nullptr);

    // Arm 3's address is silent: the check fails and the document is offline.
    b.link.Disconnect();
    b.sim.Controller().SetAnsweringAddresses({1, 2, 4, 5, 6});
    EXPECT_EQ(b.link.Connect(false, true), kLinkOffline);
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOffline);
    EXPECT_FALSE(b.doc.IsOnline());
    ASSERT_EQ(b.messages.Texts().size(), 1u);
    EXPECT_NE(b.messages.Texts()[0].find("address 3 as defined"), std::string::npos);
    // The framework's box with the check's help context, shown in silent mode too.
    EXPECT_TRUE(b.messages.Requests()[0].plain);
    EXPECT_EQ(b.messages.Requests()[0].helpId, 2u);
}

TEST(DocumentLink, EnsureOnlineAndGoOffline) {
    Bench b(47);
    // Without a protocol object nothing is sent and the user is told.
    EXPECT_FALSE(b.link.EnsureOnline(false));
    ASSERT_EQ(b.messages.Requests().size(), 1u);
    EXPECT_EQ(b.messages.Requests()[0].text, DocumentLink::kOfflineText);
    EXPECT_TRUE(b.messages.Requests()[0].plain);
    b.messages.Clear();

    ASSERT_EQ(b.link.Connect(false, false), kLinkOnline);
    EXPECT_TRUE(b.link.EnsureOnline(true));
    b.sim.Controller().ClearTranscript();
    b.link.OnOffline();
    EXPECT_EQ(b.Commands(), (Texts{"LO", "DV system_config flow_rate_units"}));
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOffline);
    EXPECT_EQ(b.doc.GetProtocol(), nullptr);
    EXPECT_EQ(b.LastPane(2), "Comm Not Enabled");

    // The link comes back through ReopenLink, to a changed address too.
    EXPECT_TRUE(b.link.ReopenLink());
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOnline);

    // Retry Comm waits 4 s (on the test clock) between offline and connect.
    const int64_t before = b.clock.NowMs();
    b.link.OnRetryComm();
    EXPECT_GE(b.clock.NowMs() - before, DocumentLink::kRetryWaitMs);
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOnline);
}

TEST(DocumentLink, LogoutPollsUntilTheControllerHasVerified) {
    Bench b(48);
    ASSERT_EQ(b.link.Connect(false, false), kLinkOnline);
    b.sim.Controller().SetVerifyPolls(3);
    b.sim.Controller().ClearTranscript();
    const int64_t before = b.clock.NowMs();
    EXPECT_EQ(b.link.Logout(), 1);
    const Texts want{"LO", "DV system_config flow_rate_units", "DV system_config flow_rate_units",
                     "DV system_config flow_rate_units", "DV system_config flow_rate_units"};
    EXPECT_EQ(b.Commands(), want);
    // A pause between polls, none before the first.
    EXPECT_EQ(b.clock.NowMs() - before, 3 * DocumentLink::kVerifyPollIntervalMs);
    // The raised receive time-out is put back.
    auto* tcp = dynamic_cast<TCPPort*>(&b.doc.GetProtocol()->GetStream());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->GetSocket().GetReceiveTimeout(), 1);
    EXPECT_TRUE(b.messages.Requests().empty());
}

TEST(DocumentLink, LogoutFailures) {
    Bench b(49);
    ASSERT_EQ(b.link.Connect(false, false), kLinkOnline);
    // "LO" refused or unanswered: not logged out.
    b.sim.Controller().AddFault(sim::Fault::Refuse(7, "LO"));
    EXPECT_EQ(b.link.Logout(), 0);
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "LO"));
    EXPECT_EQ(b.link.Logout(), 0);

    // A controller that never finishes verifying: the poll gives up.
    b.sim.Controller().SetVerifyPolls(1000000);
    struct JumpClock : FakeClock {
        void SleepMs(int64_t) override { Advance(60000); }
    } jump;
    DocumentLink slow(b.doc, jump);
    EXPECT_EQ(slow.Logout(), 0);
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kVerifyTimeoutText});
    b.messages.Clear();

    // A reply too short to carry the bit is an error, not a verified controller.
    b.sim.Controller().SetVerifyPolls(0);
    b.sim.Controller().SetCannedReply("DV system_config flow_rate_units", "OK");
    EXPECT_EQ(b.link.Logout(), 0);
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kVerifyReplyText});
    b.sim.Controller().ClearCannedReplies();

    // A poll that gets no reply ends the wait.
    b.messages.Clear();
    b.sim.Controller().SetVerifyPolls(5);
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "DV system_config*", -1, 1));
    EXPECT_EQ(b.link.Logout(), 1);

    // Without a port there is nothing to log out of.
    ConfigDocument none;
    DocumentLink noLink(none, b.clock);
    EXPECT_EQ(noLink.Logout(), 1);
    EXPECT_EQ(none.LinkState(-1), kLinkOffline);
}

TEST(DocumentLink, SendQuery) {
    Bench b(50);
    EXPECT_FALSE(b.link.SendQuery("DV system_config flow_rate_units"));
    ASSERT_EQ(b.link.Connect(true, false), kLinkReadOnly);
    b.sim.Controller().SetCannedReply("VT R P1", "VT R P1 12345");
    EXPECT_EQ(b.link.SendQuery("VT R P1"), "VT R P1 12345");
    b.sim.Controller().AddFault(sim::Fault::Refuse(30, "VT*"));
    EXPECT_EQ(b.link.SendQuery("VT R P1"), "         NO30");
    b.sim.Controller().AddFault(sim::Fault::Refuse(5, "VT*"));
    EXPECT_EQ(b.link.SendQuery("VT R P1"), "         NO05");
    b.sim.Controller().AddFault(sim::Fault::Refuse(100, "VT*"));
    EXPECT_EQ(b.link.SendQuery("VT R P1"), "         NO100");
    EXPECT_TRUE(b.messages.Requests().empty());
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "VT*"));
    EXPECT_FALSE(b.link.SendQuery("VT R P1"));
    EXPECT_EQ(b.messages.Requests().size(), 1u);
}

TEST(DocumentLink, OptionsStoreTheAddressesAndReconnect) {
    Bench b(51);
    ASSERT_EQ(b.link.Connect(false, false), kLinkOnline);
    CommOptions o = b.link.GetCommOptions();
    EXPECT_EQ(o.portIndex, 0);
    EXPECT_EQ(o.addresses, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(o.ipAddress, Loopback(51));
    o.addresses = {7, 8, 9, 10, 11, 12};
    o.protocolChoice = 1;
    o.legacyHeaderText = "HEADER";
    b.sim.Controller().SetAnsweringAddresses({1, 7, 8, 9, 10, 11, 12});
    b.sim.Controller().ClearTranscript();
    b.link.ApplyCommOptions(o);
    EXPECT_TRUE(b.doc.LinkSettingsChanged());
    EXPECT_EQ(b.doc.StationAddress(-1), 7);
    EXPECT_EQ(b.doc.ArmAddress(0, -1), 7);
    EXPECT_EQ(b.doc.ArmAddress(1, -1), 8);
    EXPECT_EQ(b.doc.ProtocolType(-1), 1);
    EXPECT_EQ(b.doc.LegacyHeaderText(nullptr), "HEADER");
    // The old link logged out, the new one connected through the mini framing and checked every arm.
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOnline);
    EXPECT_NE(dynamic_cast<MiniProtocol*>(b.doc.GetProtocol()), nullptr);
    std::vector<std::pair<int, std::string>> sent;
    for (const auto& f : b.sim.Controller().Frames(sim::Direction::In)) sent.emplace_back(f.address, f.text);
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[0], (std::pair<int, std::string>{1, "LO"}));
    const std::vector<std::pair<int, std::string>> tail(sent.end() - 7, sent.end());
    EXPECT_EQ(tail, (std::vector<std::pair<int, std::string>>{
                        {7, "HI"}, {7, "HI"}, {8, "HI"}, {9, "HI"}, {10, "HI"}, {11, "HI"}, {12, "HI"}}));
}

namespace {

sim::SimulatorOptions PtyOptions(int n) {
    sim::SimulatorOptions o;
    o.address = "127.0.0." + std::to_string(n);
    o.tcp = false;
    o.pty = true;
    return o;
}

// COM n of the profile points at the simulator's pseudo-terminal.
struct SerialBench {
    sim::Simulator sim;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    SystemClock clock;
    MemoryProfile profile;
    PortTable table{clock, profile};
    explicit SerialBench(int n) : sim(PtyOptions(n)) {
        sim.Start();
        profile.WriteString("COM7", "Device", sim.PtyPath());
    }
    void SetUp(ConfigDocument& doc, int station, int protocol) {
        doc.PortIndex(7);
        doc.StationAddress(station);
        for (int arm = 0; arm < 6; ++arm) doc.ArmAddress(arm, arm == 0 ? station : 0);
        doc.ProtocolType(protocol);
        doc.SetSerialSettings("19200,N,8,1");
        doc.SetPortTable(&table);
    }
};

}  // namespace

TEST(DocumentLink, TwoDocumentsShareOneSerialPort) {
    SerialBench b(52);
    ConfigDocument first, second;
    b.SetUp(first, 1, 1);
    b.SetUp(second, 2, 1);
    DocumentLink one(first, b.clock), two(second, b.clock);
    EXPECT_EQ(one.Connect(false, false), kLinkOnline);
    EXPECT_EQ(two.Connect(false, false), kLinkOnline);
    EXPECT_EQ(b.table.GetRefCount(7), 2);
    EXPECT_EQ(first.GetProtocol(), second.GetProtocol());
    // Reconnecting takes no second reference.
    EXPECT_EQ(one.Connect(true, false), kLinkReadOnly);
    EXPECT_TRUE(one.ReopenLink());
    EXPECT_EQ(b.table.GetRefCount(7), 2);

    // The first one going offline leaves the port open for the second.
    one.OnOffline();
    EXPECT_EQ(b.table.GetRefCount(7), 1);
    ASSERT_NE(b.table.GetPortProtocol(7), nullptr);
    EXPECT_TRUE(two.EnsureOnline(true));
    two.Disconnect();
    EXPECT_EQ(b.table.GetRefCount(7), 0);
    EXPECT_EQ(b.table.GetPortProtocol(7), nullptr);

    std::vector<std::pair<int, std::string>> sent;
    for (const auto& f : b.sim.Controller().Frames(sim::Direction::In)) sent.emplace_back(f.address, f.text);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::pair<int, std::string>{1, "HI"}));
    EXPECT_EQ(sent[1], (std::pair<int, std::string>{2, "HI"}));
    EXPECT_TRUE(b.messages.Requests().empty());
}

// A serial reply's wait lets the windows run, and a second document on the
// same line may connect meanwhile: its refused exchange must not move the
// first document's queries to the second one's station.
TEST(DocumentLink, ASecondDocumentConnectingWhileAQueryWaitsLeavesItsStationAlone) {
    sim::Simulator sim(PtyOptions(58));
    sim.Start();
    RecordingMessageBackend messages;
    ScopedMessageBackend scope{&messages};
    test::PumpingClock<SystemClock> clock;
    MemoryProfile profile;
    profile.WriteString("COM7", "Device", sim.PtyPath());
    PortTable table{clock, profile};
    ConfigDocument first, second;
    for (auto [doc, station] : {std::pair{&first, 1}, std::pair{&second, 2}}) {
        doc->PortIndex(7);
        doc->StationAddress(station);
        for (int arm = 0; arm < 6; ++arm) doc->ArmAddress(arm, arm == 0 ? station : 0);
        doc->ProtocolType(1);
        doc->SetSerialSettings("19200,N,8,1");
        doc->SetPortTable(&table);
    }
    DocumentLink one(first, clock), two(second, clock);
    ASSERT_EQ(one.Connect(false, false), kLinkOnline);
    sim.Controller().AddFault(sim::Fault::Late(400, "PV CF 001"));
    bool connected = false;
    clock.OnPump([&] {
        if (connected) return;
        connected = true;
        two.Connect(false, false);
    });
    one.CountConfiguredItems(-1);
    EXPECT_TRUE(connected);
    std::vector<std::pair<int, std::string>> queries;
    for (const auto& f : sim.Controller().Frames(sim::Direction::In))
        if (f.text.rfind("PV CF", 0) == 0) queries.emplace_back(f.address, f.text);
    ASSERT_GE(queries.size(), 2u);
    for (const auto& [address, text] : queries) EXPECT_EQ(address, 1) << text;
}

// A document opened without a connect: asking for the link (as "-connect"
// does: the check, then a fresh link) dials the serial line as it would an
// address.
TEST(DocumentLink, ASerialDocumentNeverConnectedComesOnlineWhenTheLinkIsReopened) {
    SerialBench b(56);
    ConfigDocument doc;
    b.SetUp(doc, 1, 1);
    DocumentLink link(doc, b.clock);
    EXPECT_FALSE(link.EnsureOnline(true));
    link.Drop();
    EXPECT_TRUE(link.ReopenLink());
    EXPECT_TRUE(doc.IsOnline());
    EXPECT_EQ(doc.LinkState(-1), kLinkOnline);
    EXPECT_EQ(b.table.GetRefCount(7), 1);
    // Reopened again while online: no second reference, still online.
    EXPECT_TRUE(link.ReopenLink());
    EXPECT_EQ(b.table.GetRefCount(7), 1);
    EXPECT_TRUE(doc.IsOnline());
    const auto frames = b.sim.Controller().Frames(sim::Direction::In);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].text, "HI");
    EXPECT_TRUE(b.messages.Requests().empty());
    link.Disconnect();
    EXPECT_EQ(b.table.GetRefCount(7), 0);
}

TEST(DocumentLink, APortThatCannotOpenIsNamedInOneBox) {
    SerialBench b(54);
    b.profile.WriteString("COM9", "Device", "/nonexistent/tty9");
    ConfigDocument doc;
    b.SetUp(doc, 1, 1);
    doc.PortIndex(9);
    DocumentLink link(doc, b.clock);
    EXPECT_EQ(link.Connect(false, false), kLinkNone);
    ASSERT_EQ(b.messages.Requests().size(), 1u);
    EXPECT_EQ(b.messages.Requests()[0].text, "Unable to open Com9 - Not found or in use");
    EXPECT_EQ(b.messages.Requests()[0].type, 0u);
    EXPECT_FALSE(b.messages.Requests()[0].plain);
    EXPECT_EQ(b.table.GetPortProtocol(9), nullptr);
}

TEST(DocumentLink, SerialProtocolMismatchAndBadSettings) {
    SerialBench b(53);
    ConfigDocument mini, terminal;
    b.SetUp(mini, 1, 1);
    b.SetUp(terminal, 2, 0);
    DocumentLink one(mini, b.clock), two(terminal, b.clock);
    ASSERT_EQ(one.Connect(false, false), kLinkOnline);
    // The port is open with the mini framing; the other document wants terminal framing.
    EXPECT_EQ(two.Connect(false, false), kLinkNone);
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kMismatchText});
    // A link that cannot be set up is not online.
    b.messages.Clear();
    EXPECT_FALSE(two.EnsureOnline(true));
    EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::kMismatchText});
    // The first document's line was left alone.
    EXPECT_EQ(one.Connect(true, false), kLinkReadOnly);

    ConfigDocument bad;
    b.SetUp(bad, 3, 1);
    bad.PortIndex(8);
    bad.SetSerialSettings("fast,N,8,1");
    DocumentLink three(bad, b.clock);
    EXPECT_EQ(three.Connect(false, false), kLinkNone);
}

TEST(DocumentLink, ALinkReleasedWhileAWaitPumpsMessagesIsNotUsedAfterwards) {
    Bench b(55);
    // Real time, as the program waits.
    test::PumpingClock<SystemClock> clock;
    b.link.SetNetworkFactory(
        [&clock](const std::string& host, int choice) { return QuickProtocolOn(host, choice, clock); });
    ASSERT_EQ(b.link.Connect(true, false), kLinkReadOnly);
    // The reply comes late, so the stream pumps messages while it waits;
    // a Go Offline handled meanwhile releases the protocol object.
    b.sim.Controller().AddFault(sim::Fault::Late(300, "HI"));
    bool released = false;
    clock.OnPump([&] {
        if (released) return;
        released = true;
        b.link.Disconnect();
    });
    b.link.Connect(false, false);
    EXPECT_TRUE(released);
    EXPECT_EQ(b.doc.ProtocolSlot(), nullptr);
}

TEST(DocumentLink, OnlyALiveLinkIsLoggedOutAndABadAddressIsNamed) {
    Bench b(171);
    // No link yet: going offline dials nothing, so nothing reaches a
    // controller the user may just have moved away from.
    EXPECT_EQ(b.link.Logout(), 0);
    b.link.OnOffline();
    EXPECT_TRUE(b.Commands().empty());
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOffline);

    // An address no frame can carry is refused in words, with nothing sent
    // and nothing dialled.
    int dialled = 0;
    b.link.SetNetworkFactory([&](const std::string& host, int choice) {
        ++dialled;
        return QuickProtocolOn(host, choice, b.network);
    });
    for (int address : {0, 100, 255}) {
        b.messages.Clear();
        b.doc.StationAddress(address);
        EXPECT_EQ(b.link.Connect(false, false), kLinkOffline) << address;
        EXPECT_EQ(dialled, 0) << address;
        EXPECT_EQ(b.messages.Texts(), Texts{DocumentLink::BadStationAddressText(address)});
        EXPECT_NE(b.messages.Texts()[0].find(" " + std::to_string(address) + " "), std::string::npos);
        EXPECT_TRUE(b.Commands().empty()) << address;
        b.link.Drop();
    }
    b.doc.StationAddress(1);
    EXPECT_EQ(b.link.Connect(false, false), kLinkOnline);
}

// A link that was up and then dropped may leave the controller in Program
// mode: Go Offline and Retry Comm connect quickly to log it out first.
TEST(DocumentLink, AfterALostLinkGoOfflineAndRetryCommDialToLogOut) {
    const struct {
        const char* name;
        void (*command)(DocumentLink&);
        int state;
    } cases[] = {
        {"Go Offline", [](DocumentLink& l) { l.OnOffline(); }, kLinkOffline},
        {"Retry Comm", [](DocumentLink& l) { l.OnRetryComm(); }, kLinkOnline},
    };
    int n = 174;
    for (const auto& c : cases) {
        Bench b(n++);
        ASSERT_EQ(b.link.Connect(false, false), kLinkOnline) << c.name;
        b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Drop, "HI"));
        EXPECT_FALSE(b.link.EnsureOnline(true)) << c.name;
        ASSERT_NE(b.doc.GetProtocol(), nullptr) << c.name;
        EXPECT_FALSE(b.doc.GetProtocol()->IsOpen()) << c.name;
        b.sim.Controller().ClearTranscript();

        c.command(b.link);
        const Texts sent = b.Commands();
        ASSERT_GE(sent.size(), 3u) << c.name;
        EXPECT_EQ(Texts(sent.begin(), sent.begin() + 3), (Texts{"HI", "LO", "DV system_config flow_rate_units"}))
            << c.name;
        EXPECT_EQ(b.doc.LinkState(-1), c.state) << c.name;
        EXPECT_TRUE(b.messages.Requests().empty()) << c.name;
    }
}

TEST(DocumentLink, OptionsAfterALostLinkLogOutTheControllerBeingReplacedOnly) {
    Bench b(176);
    ASSERT_EQ(b.link.Connect(false, false), kLinkOnline);
    b.sim.Controller().AddFault(sim::Fault::Make(sim::FaultKind::Drop, "HI"));
    EXPECT_FALSE(b.link.EnsureOnline(true));
    b.sim.Controller().ClearTranscript();
    // The old controller refuses to log out; station 9 never answers.
    b.sim.Controller().AddFault(sim::Fault::Refuse(7, "LO"));
    CommOptions o = b.link.GetCommOptions();
    o.addresses[0] = 9;
    b.link.ApplyCommOptions(o);
    std::vector<std::pair<int, std::string>> sent;
    for (const auto& f : b.sim.Controller().Frames(sim::Direction::In)) sent.emplace_back(f.address, f.text);
    ASSERT_GE(sent.size(), 3u);
    using Sent = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Sent(sent.begin(), sent.begin() + 3), (Sent{{1, "HI"}, {1, "LO"}, {9, "HI"}}));
    EXPECT_NE(b.doc.LinkState(-1), kLinkOnline);

    // The new station was never reached: going offline dials nothing.
    b.link.Drop();
    b.sim.Controller().ClearTranscript();
    b.link.OnOffline();
    EXPECT_TRUE(b.Commands().empty());
}

TEST(DocumentLink, CountConfiguredItemsReadsTheProductsOfEachArm) {
    Bench b(222);
    sim::SimController& c = b.sim.Controller();
    // Record 0 reads 3 at CF 002 and 2 at CF 003; record 1 reads 0 at CF 004.
    c.SetProgram("CF", 1, "2");
    c.SetProgram("CF", 2, "3");
    c.SetProgram("CF", 3, "2");
    c.SetProgram("CF", 4, "0");
    // Without a link one is set up first.
    EXPECT_EQ(b.link.CountConfiguredItems(-1), 3);
    EXPECT_EQ(b.doc.LinkState(-1), kLinkOnline);
    EXPECT_EQ(b.link.CountConfiguredItems(0), 2);
    EXPECT_EQ(b.link.CountConfiguredItems(1), 1);
    EXPECT_EQ(b.link.CountConfiguredItems(2), 0);

    // A refused count adds nothing: a letter stands where the digit would.
    c.AddFault(sim::Fault::Refuse(5, "PV CF 003"));
    EXPECT_EQ(b.link.CountConfiguredItems(-1), 1);

    // More arms than a controller has are read as six (records 2 to 5 read
    // 0 in CF 006 to CF 012: one product each), and nothing past them is asked.
    c.SetProgram("CF", 1, "9");
    EXPECT_EQ(b.link.CountConfiguredItems(-1), 3 + 4);
    for (const std::string& command : b.Commands()) EXPECT_LT(command, "PV CF 014") << command;

    // A question without a reply counts nothing.
    c.AddFault(sim::Fault::Make(sim::FaultKind::Silence, "PV CF 004"));
    EXPECT_EQ(b.link.CountConfiguredItems(-1), 0);
    EXPECT_EQ(b.messages.Requests().size(), 1u);
}
