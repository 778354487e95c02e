// The command set, answered over TCP with hand-made frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SimTestSupport.h"
#include "Simulator.h"

using namespace ferrolyn::sim;
using namespace ferrolyn::sim::test;

namespace {

// The process id and the name keep the fixture files of test processes that run at once apart.
std::string FixturePath(const char* name) {
    return ::testing::TempDir() + "/simfix-" + std::to_string(getpid()) + "-" + name + ".dat";
}

// One simulator on its own loopback address, seeded from the small template.
class SimTcp : public ::testing::Test {
protected:
    // Each test passes its own n, so each simulator listens on its own loopback address; the
    // fixture file is named after the running test.
    void StartOn(int n, bool pty = false) {
        path_ = MakeFixtureTemplate(FixturePath(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        SimulatorOptions o;
        o.address = TestAddress(n);
        o.templatePath = path_;
        o.pty = pty;
        sim_ = std::make_unique<Simulator>(o);
        // The fixture template is expected to produce exactly this one warning from loading; any
        // other text fails the start.
        ASSERT_EQ(sim_->TemplateWarning(), "values of missing_values");
        sim_->Start();
        ASSERT_TRUE(link_.ConnectTcp(o.address));
    }
    // The link is closed before the simulator is destroyed. path_ stays empty when StartOn was
    // never reached, so no file is removed then.
    void TearDown() override {
        link_.Close();
        sim_.reset();
        if (!path_.empty()) unlink(path_.c_str());
    }
    // Terminal round trip: the reply text, or "<none>".
    std::string Ask(int address, std::string_view text) {
        link_.Send(TerminalFrame(address, text));
        std::string r = link_.ReadTerminal();
        // A reply needs a 3-byte header and a 2-byte CR LF, so anything under 5 bytes carries no
        // answer.
        if (r.size() < 5) return "<none>";
        // The header must match the one TerminalFrame builds for the same address, "*01" for
        // address 1.
        EXPECT_EQ(r.substr(0, 3), TerminalFrame(address, "").substr(0, 3));
        EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
        // Drops the header and the CR LF: "*01OK\r\n" (7 bytes) gives substr(3, 2), "OK".
        return r.substr(3, r.size() - 5);
    }
    SimController& Ctl() { return sim_->Controller(); }

    std::string path_;
    std::unique_ptr<Simulator> sim_;
    RawLink link_;
};

}  // namespace

TEST_F(SimTcp, RepliesOfTheCommandSet) {
    StartOn(10);
    // The "R P1" total is shared by every address, while "A01" is held only for address 2, so at
    // address 1 it is refused with 30.
    Ctl().SetTotal("R P1", "1234.5");
    Ctl().SetTotal("A01", "77", 2);
    // A canned reply answers its command ahead of every other rule.
    Ctl().SetCannedReply("XY 1", "HELLO THERE");
    struct Case {
        int address;
        const char* command;
        const char* reply;
    };
    // Replies follow the parsing rules: a double blank before a DC value leaves " 1" as the value,
    // which is refused with 03; a value that ends in a blank is taken. An XW level must be a
    // single digit from 1 to 5, so "01 4" fails on system_config, which has no index words. A read
    // needs exactly as many index words as its table has. "HIX" fails because its third character
    // is not a blank, and "VT X P1" fails because X is not one of the total letters.
    const Case cases[] = {
        {1, "HI", "OK"},
        {1, "DV system_config flow_rate_units ", "DV system_config flow_rate_units 2"},
        {1, "DV system_config max_flow ", "DV system_config max_flow 4000.5"},
        // An empty value: nothing follows the words.
        {1, "DV system_config site_name ", "DV system_config site_name"},
        {1, "XR system_config site_name ", "XR system_config site_name 3"},
        {1, "DC system_config flow_rate_units 3", "OK"},
        {1, "DV system_config flow_rate_units ", "DV system_config flow_rate_units 3"},
        {1, "DC system_config flow_rate_units 4", "NO03"},
        {1, "DC system_config flow_rate_units -1", "NO03"},
        {1, "DC system_config flow_rate_units x", "NO03"},
        {1, "DC system_config flow_rate_units  1", "NO03"},
        {1, "DC system_config flow_rate_units 1 ", "OK"},
        {1, "DC system_config max_flow 5000.1", "NO03"},
        {1, "DC system_config max_flow 12.25", "OK"},
        {1, "DC system_config site_name North Gate", "OK"},
        {1, "DV system_config site_name ", "DV system_config site_name North Gate"},
        {1, "DC system_config site_name ABCDEFGHIJKLM", "NO03"},
        {1, "DC system_config site_name ", "OK"},
        {1, "DV system_config site_name ", "DV system_config site_name"},
        {1, "DC system_config nothing 1", "NO00"},
        {1, "DC nowhere flow_rate_units 1", "NO00"},
        {1, "DV nowhere x ", "NO00"},
        {1, "XW system_config flow_rate_units 01 4", "NO03"},
        {1, "XW system_config flow_rate_units 4", "OK"},
        {1, "XR system_config flow_rate_units ", "XR system_config flow_rate_units 4"},
        {1, "XW system_config flow_rate_units 6", "NO03"},
        {1, "XW system_config flow_rate_units 0", "NO03"},
        // Index words: one for bay_config, two for recipe_inj_config.
        {1, "DV bay_config bay_excess 02 ", "DV bay_config bay_excess 02 4"},
        {1, "DV bay_config bay_excess ", "NO00"},
        {1, "DV bay_config bay_excess 03 ", "NO03"},
        {1, "DV system_config flow_rate_units 01 ", "NO00"},
        {1, "DV recipe_inj_config inj_vol 02 02 ", "DV recipe_inj_config inj_vol 02 02 45"},
        {1, "DV recipe_inj_config inj_vol 01 45 ", "NO03"},
        {1, "DC recipe_inj_config inj_vol 02 44 12", "OK"},
        {1, "DV recipe_inj_config inj_vol 02 44 ", "DV recipe_inj_config inj_vol 02 44 12"},
        // Arms, meters and products are kept per station address.
        {1, "DV arm_config arm_name ", "DV arm_config arm_name Arm 1"},
        {2, "DV arm_config arm_name ", "DV arm_config arm_name Arm 2"},
        {2, "DV meter_config meter_tag 03 ", "DV meter_config meter_tag 03 A2M3"},
        {2, "DC arm_config arm_name Left", "OK"},
        {2, "DV arm_config arm_name ", "DV arm_config arm_name Left"},
        {1, "DV arm_config arm_name ", "DV arm_config arm_name Arm 1"},
        {1, "DC meter_config meter_factor 02 1.1", "OK"},
        {1, "DC meter_config meter_factor 02 1.3", "NO03"},
        // Program codes; the value at index 10 of a three-letter code.
        {1, "PV CF 001", "PV CF 001 2"},
        {1, "PV CF 099", "NO14"},
        {1, "PC P1 101 Diesel", "OK"},
        {3, "PV P1 101 ignored words", "PV P1 101 Diesel"},
        // Totals: an additive an arm lacks is refused with 30.
        {1, "VT R P1", "VT R01 1234.5"},
        {1, "VT G P1", "NO30"},
        {1, "VT A01", "NO30"},
        {2, "VT A01", "VT A01 77"},
        {1, "VT X P1", "NO00"},
        {1, "DC1", "OK"},
        {1, "UF", "OK"},
        {1, "XY 1", "HELLO THERE"},
        {1, "ZZ", "NO00"},
        {1, "HIX", "NO00"},
        {1, "", "NO00"},
    };
    for (const Case& c : cases) {
        // Names the failing command in the report, since every case shares the one EXPECT.
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Ask(c.address, c.command), c.reply);
    }
    // The commands above must have stored what they wrote: the XW of 4 set the column's level, and
    // DC1 and UF were each logged once.
    EXPECT_EQ(Ctl().Value("system_config", "max_flow"), "12.25");
    EXPECT_EQ(Ctl().Value("meter_config", "meter_factor", {2}, 1), "1.1");
    EXPECT_EQ(Ctl().Value("arm_config", "arm_name", {}, 2), "Left");
    EXPECT_EQ(Ctl().Level("system_config", "flow_rate_units"), 4);
    EXPECT_EQ(Ctl().CountEvents("DC1"), 1u);
    EXPECT_EQ(Ctl().CountEvents("UF"), 1u);
}

TEST_F(SimTcp, ReplyPositionsTheToolReads) {
    StartOn(11);
    // In "DV comm_config com_lnk_prog 1", "DV", "comm_config" and "com_lnk_prog" with their blanks
    // fill 28 characters, so the value sits at index 28. The read carries no trailing blank, which
    // the word splitting accepts.
    std::string link = Ask(1, "DV comm_config com_lnk_prog");
    ASSERT_GT(link.size(), 28u);
    EXPECT_EQ(link[28], '1');
    Ctl().SetValue("comm_config", "com_lnk_prog", {}, "0");
    EXPECT_EQ(Ask(1, "DV comm_config com_lnk_prog")[28], '0');

    // "PV CF 001 " takes ten characters, so the value starts at 10.
    EXPECT_EQ(Ask(1, "PV CF 001").substr(10), "2");
    // Every totals form carries its value from the eighth character on.
    Ctl().SetTotal("A03", "15.5", 1);
    Ctl().SetTotal("P 07", "99", -1);
    Ctl().SetTotal("R P12", "1500.0", 4);
    // An empty total answers with the 7-character head alone, "VT G01 ", so substr(7) is empty.
    Ctl().SetTotal("G P1", "", 4);
    const std::pair<std::string, std::string> totals[] = {
        {"VT A03", "15.5"}, {"VT P 07", "99"}, {"VT R P12", "1500.0"}, {"VT G P1", ""}};
    for (const auto& [command, value] : totals) {
        // A03 exists only at address 1; every other total is asked at address 4.
        const std::string reply = Ask(command == "VT A03" ? 1 : 4, command);
        ASSERT_GE(reply.size(), 7u) << command;
        EXPECT_EQ(reply.substr(7), value) << command;
    }

    // "HI" is never answered with itself.
    EXPECT_NE(Ask(1, "HI"), "HI");
}

TEST_F(SimTcp, LogoutThenVerificationPolls) {
    StartOn(12);
    // After LO, the next two reads of flow_rate_units answer VERIFYING, and the third answers
    // normally.
    Ctl().SetVerifyPolls(2);
    EXPECT_EQ(Ask(1, "LO"), "OK");
    for (int i = 0; i < 2; ++i) {
        std::string r = Ask(1, "DV system_config flow_rate_units");
        ASSERT_EQ(r, "VERIFYING");
        EXPECT_TRUE(r[3] & 0x08);
    }
    std::string done = Ask(1, "DV system_config flow_rate_units");
    EXPECT_EQ(done, "DV system_config flow_rate_units 2");
    EXPECT_FALSE(done[3] & 0x08);
    EXPECT_EQ(Ctl().CountEvents("LO"), 1u);
    // Verification is per address: another address was never logged out.
    Ctl().SetVerifyPolls(5);
    EXPECT_EQ(Ask(1, "LO"), "OK");
    EXPECT_EQ(Ask(2, "DV system_config flow_rate_units"), "DV system_config flow_rate_units 2");
}

TEST_F(SimTcp, StatusFlagsAndTheirScheduledChange) {
    StartOn(13);
    // Sixteen status characters, each 0x40 with no flag bits set.
    EXPECT_EQ(Ask(1, "EQ"), std::string(16, '@'));
    Ctl().SetStatusFlags({"ST", "AU", "PP"});
    // Polls one and two still return the flags set above, and the AU-only text replaces them from
    // poll three on.
    Ctl().ScheduleStatusFlags(2, {"AU"});
    for (int poll = 0; poll < 2; ++poll) {
        std::string eq = Ask(1, "EQ");
        ASSERT_EQ(eq.size(), 16u);
        // ST is bit 2 of character 2, AU bit 0 of character 0 (0x40|1), and PP bit 3 of character
        // 15 (0x40|8).
        EXPECT_EQ(eq[2] & 0x04, 0x04);  // ST
        EXPECT_EQ(eq[0], char(0x41));   // AU
        EXPECT_EQ(eq[15], char(0x48));  // PP
    }
    std::string after = Ask(1, "EQ");
    EXPECT_EQ(after[2] & 0x04, 0);
    EXPECT_EQ(after[0], char(0x41));
    // Unknown flag names throw instead of being ignored.
    EXPECT_THROW(Ctl().SetStatusFlags({"QQ"}), SimError);
}

TEST_F(SimTcp, MiniFramingOverTcpHasNoTailFromTheTool) {
    StartOn(14);
    link_.Send(MiniFrame(1, "HI", false));
    std::string r = link_.ReadMini();
    // The check byte is the XOR of every byte after STX up to and including ETX, followed by a
    // 0x7F tail.
    std::string body = std::string(1, STX) + "01OK" + ETX;
    unsigned char c = 0;
    for (size_t i = 1; i < body.size(); ++i) c ^= static_cast<unsigned char>(body[i]);
    EXPECT_EQ(r, body + char(c) + char(0x7F));

    // A units value of 9 is out of range; the reply carries address 03 and refusal 03.
    link_.Send(MiniFrame(3, "DC system_config flow_rate_units 9", false));
    r = link_.ReadMini();
    EXPECT_EQ(r.substr(1, 6), "03NO03");

    // A value the reply frames could not carry back is refused.
    link_.Send(MiniFrame(1, "DC system_config site_name a\rb", false));
    EXPECT_EQ(link_.ReadMini().substr(1, 6), "01NO03");

    // Both commands and all three replies are logged as framed entries, with the first of each
    // decoded as shown.
    auto in = Ctl().Frames(Direction::In);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[0].framing, Framing::Mini);
    EXPECT_EQ(in[0].address, 1);
    EXPECT_EQ(in[0].text, "HI");
    auto out = Ctl().Frames(Direction::Out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].check, CheckVerdict::Good);
    EXPECT_EQ(out[0].text, "OK");
}

TEST_F(SimTcp, AddressesThatDoNotAnswerGetNothing) {
    StartOn(15);
    // Address 2 is not in the set, so its HI gets no bytes back at all.
    Ctl().SetAnsweringAddresses({1, 7});
    EXPECT_EQ(Ask(7, "HI"), "OK");
    link_.Send(TerminalFrame(2, "HI"));
    EXPECT_TRUE(link_.Quiet(150));
    // Junk before a start byte is skipped.
    link_.Send(std::string("\r\n\x7F garbage") + TerminalFrame(1, "HI"));
    EXPECT_EQ(link_.ReadTerminal(), "*01OK\r\n");
    // Entries 0 and 1 are the exchange at address 7 and entry 2 is the silent HI at address 2;
    // entry 3 holds the skipped junk, logged without framing.
    auto t = Ctl().Transcript();
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[2].address, 2);
    EXPECT_EQ(t[2].dir, Direction::In);
    EXPECT_EQ(t[3].framing, Framing::None);
}

// The second connection reads the value the first one wrote, so both are served from the same
// controller state.
TEST_F(SimTcp, ConnectionsShareOneController) {
    StartOn(16);
    RawLink second;
    ASSERT_TRUE(second.ConnectTcp(TestAddress(16)));
    EXPECT_EQ(Ask(1, "DC system_config flow_rate_units 1"), "OK");
    second.Send(TerminalFrame(1, "DV system_config flow_rate_units "));
    EXPECT_EQ(second.ReadTerminal(), "*01DV system_config flow_rate_units 1\r\n");
    EXPECT_EQ(sim_->Server().ConnectionsAccepted(), 2);

    // A bounded transcript keeps the newest entries.
    Ctl().SetTranscriptLimit(2);
    EXPECT_EQ(Ask(1, "HI"), "OK");
    auto t = Ctl().Transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].bytes, "*01OK\r\n");
}

// Each fault, for one command pattern, at one address, for a count.
TEST_F(SimTcp, InjectedFaults) {
    StartOn(17);
    // Refusals, numbered as the controller numbers them.
    Ctl().AddFault(Fault::Refuse(5, "DC *", 1, 1));
    Ctl().AddFault(Fault::Refuse(32774, "HI", 3, 1));
    EXPECT_EQ(Ask(2, "DC system_config flow_rate_units 1"), "OK");  // other address
    EXPECT_EQ(Ask(1, "DC system_config flow_rate_units 3"), "NO05");
    EXPECT_EQ(Ctl().Value("system_config", "flow_rate_units"), "1");  // refused: not stored
    EXPECT_EQ(Ask(1, "DC system_config flow_rate_units 3"), "OK");     // count used up
    EXPECT_EQ(Ask(3, "HI"), "NO32774");

    // Skip: the third matching command is hit.
    Ctl().AddFault(Fault::Refuse(7, "DV *", -1, 1));
    Ctl().ClearFaults();
    Fault third = Fault::Refuse(9, "DV *", -1, 1);
    // A skip of 2 lets two matching commands through and refuses the third; the fault is then used
    // up and removed.
    third.skip = 2;
    Ctl().AddFault(third);
    EXPECT_NE(Ask(1, "DV system_config max_flow "), "NO09");
    EXPECT_NE(Ask(1, "DV system_config max_flow "), "NO09");
    EXPECT_EQ(Ask(1, "DV system_config max_flow "), "NO09");
    EXPECT_EQ(Ctl().ActiveFaults(), 0u);

    // Silence: no reply, nothing done.
    Ctl().AddFault(Fault::Make(FaultKind::Silence, "DC *"));
    link_.Send(TerminalFrame(1, "DC system_config flow_rate_units 0"));
    EXPECT_TRUE(link_.Quiet(150));
    // The silenced DC of 0 was not applied, so the 3 written above remains.
    EXPECT_EQ(Ctl().Value("system_config", "flow_rate_units"), "3");

    // A terminal reply without CR.
    Ctl().AddFault(Fault::Make(FaultKind::NoCr, "HI"));
    link_.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(link_.ReadTerminal(), "*01OK\n");

    // A reply over 4096 bytes.
    Ctl().AddFault(Fault::Make(FaultKind::Oversize, "HI"));
    link_.Send(TerminalFrame(1, "HI"));
    std::string big = link_.ReadTerminal();
    // The body is over 4096 bytes, plus the 5 bytes of header and CR LF.
    EXPECT_GT(big.size(), 4096u + 5);

    // Echo of the received frame, byte for byte.
    Ctl().AddFault(Fault::Make(FaultKind::Echo, "HI"));
    // The echo sends back the frame that was received, address 4 included.
    link_.Send(TerminalFrame(4, "HI"));
    EXPECT_EQ(link_.ReadTerminal(), "*04HI\r\n");

    // A bad check byte on a mini reply.
    Ctl().AddFault(Fault::Make(FaultKind::BadCheck, "HI"));
    link_.Send(MiniFrame(1, "HI", false));
    std::string mini = link_.ReadMini();
    // STX, "01OK", ETX, the check byte and the tail make 8 bytes; the XOR of bytes 1 to 5 must
    // differ from byte 6.
    ASSERT_EQ(mini.size(), 8u);
    unsigned char c = 0;
    for (size_t i = 1; i < 6; ++i) c ^= static_cast<unsigned char>(mini[i]);
    EXPECT_NE(static_cast<unsigned char>(mini[6]), c);

    // A late reply.
    Ctl().AddFault(Fault::Late(250, "HI"));
    auto t0 = std::chrono::steady_clock::now();
    link_.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(link_.ReadTerminal(), "*01OK\r\n");
    // 10 ms of slack under the 250 ms delay allows for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(240));

    // Pacing: 7 bytes at 1200 baud take about 58 ms.
    Ctl().AddFault(Fault::Pace(1200, "HI", -1, 1));
    t0 = std::chrono::steady_clock::now();
    link_.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(link_.ReadTerminal(), "*01OK\r\n");
    // At 10 bits a byte, 7 bytes make 70 bits, and 70 / 1200 s is about 58 ms; 45 ms leaves room
    // for timing jitter.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));

    // Dropped link: closed before the reply; the next connection works.
    Ctl().AddFault(Fault::Make(FaultKind::Drop, "UF"));
    link_.Send(TerminalFrame(1, "UF"));
    EXPECT_TRUE(link_.ClosedByPeer());
    EXPECT_EQ(Ctl().CountEvents("UF"), 0u);
    EXPECT_EQ(Ctl().CountEvents("DROP"), 1u);
    // The simulator keeps accepting after a dropped link, so the test's link reconnects to the
    // same address.
    ASSERT_TRUE(link_.ConnectTcp(TestAddress(17)));
    EXPECT_EQ(Ask(1, "UF"), "OK");

    size_t applied = 0;
    for (const auto& e : Ctl().Events()) applied += e.name == "FAULT";
    // Eleven faults were applied: the two refusals, the skipped fault once, and one for each of
    // the eight kinds after it.
    EXPECT_EQ(applied, 11u);
}

TEST_F(SimTcp, TwoSimulatorsSideBySide) {
    StartOn(18);
    std::string other = MakeFixtureTemplate(FixturePath("other"));
    SimulatorOptions o;
    o.address = TestAddress(19);
    o.templatePath = other;
    Simulator second(o);
    second.Start();
    RawLink b;
    ASSERT_TRUE(b.ConnectTcp(TestAddress(19)));
    // Writing 0 on the first simulator leaves the second at its template value of 2, and only the
    // second's own frame is logged there.
    EXPECT_EQ(Ask(1, "DC system_config flow_rate_units 0"), "OK");
    b.Send(TerminalFrame(1, "DV system_config flow_rate_units "));
    EXPECT_EQ(b.ReadTerminal(), "*01DV system_config flow_rate_units 2\r\n");
    EXPECT_EQ(second.Controller().Value("system_config", "flow_rate_units"), "2");
    EXPECT_EQ(Ctl().Value("system_config", "flow_rate_units"), "0");
    EXPECT_TRUE(second.Controller().Frames(Direction::In).size() == 1);
    unlink(other.c_str());
}

TEST(SimServerStart, RefusesAnythingButLoopbackAndBusyAddresses) {
    // Only numeric loopback addresses are accepted; a host name is refused like any other address.
    for (const char* bad : {"10.0.0.1", "0.0.0.0", "192.168.0.1", "localhost"}) {
        SimulatorOptions o;
        o.address = bad;
        o.loadTemplate = false;
        Simulator sim(o);
        EXPECT_THROW(sim.Start(), SimError) << bad;
        EXPECT_FALSE(sim.Running());
    }
    SimulatorOptions o;
    o.address = TestAddress(20);
    o.loadTemplate = false;
    Simulator a(o);
    a.Start();
    // A second simulator on an address that is already listening fails to start until the first
    // stops.
    Simulator b(o);
    EXPECT_THROW(b.Start(), SimError);
    a.Stop();
    b.Start();  // the port is free again at once
    EXPECT_TRUE(b.Running());
}

TEST(SimServerStart, StopsCleanlyWithClientsAndPendingReplies) {
    SimulatorOptions o;
    o.address = TestAddress(21);
    o.loadTemplate = false;
    // Three rounds on one address also show that the port can be bound again after each Stop.
    for (int round = 0; round < 3; ++round) {
        Simulator sim(o);
        sim.Start();
        // The waiting client's HI would be answered only after 10 s, yet Stop must return within 2
        // s and close the idle client.
        sim.Controller().AddFault(Fault::Late(10000, "HI"));
        RawLink idle, waiting;
        ASSERT_TRUE(idle.ConnectTcp(o.address));
        ASSERT_TRUE(waiting.ConnectTcp(o.address));
        waiting.Send(TerminalFrame(1, "HI"));
        ASSERT_TRUE(sim.Controller().WaitForFramesIn(1, 2000));
        auto t0 = std::chrono::steady_clock::now();
        sim.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
        EXPECT_TRUE(idle.ClosedByPeer(1000));
    }
}

TEST_F(SimTcp, ManyConnectionsAtOnceWhileATestInspects) {
    StartOn(22);
    constexpr int kClients = 4, kCommands = 150;
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    for (int c = 0; c < kClients; ++c) {
        // Client c talks as address c+1, so each thread writes the arm name of its own station.
        clients.emplace_back([&, c] {
            RawLink l;
            if (!l.ConnectTcp(TestAddress(22))) return;
            for (int i = 0; i < kCommands; ++i) {
                // Each client writes its own arm's name and reads it back.
                std::string name = "C" + std::to_string(c) + "-" + std::to_string(i);
                l.Send(TerminalFrame(c + 1, "DC arm_config arm_name " + name));
                if (l.ReadTerminal() != TerminalFrame(c + 1, "OK")) continue;
                l.Send(TerminalFrame(c + 1, "DV arm_config arm_name "));
                if (l.ReadTerminal() == TerminalFrame(c + 1, "DV arm_config arm_name " + name)) ++ok;
            }
        });
    }
    // The main thread reads and adds faults while the clients run; the "NEVER SENT" pattern
    // matches none of their commands.
    for (int i = 0; i < 50; ++i) {
        Ctl().Transcript();
        Ctl().AddFault(Fault::Refuse(1, "NEVER SENT"));
        Ctl().Value("arm_config", "arm_name", {}, 1);
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(ok, kClients * kCommands);
    // Each iteration sends two framed commands: 2 × 4 × 150 = 1200.
    EXPECT_EQ(Ctl().Frames(Direction::In).size(), size_t(2 * kClients * kCommands));
    // The last name written by each client, at i = 149, is what remains.
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(Ctl().Value("arm_config", "arm_name", {}, c + 1), "C" + std::to_string(c) + "-149");
}
