// The serial link: a pseudo-terminal driven with hand-made frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "SimTestSupport.h"
#include "Simulator.h"

using namespace ferrolyn::sim;
using namespace ferrolyn::sim::test;

namespace {

std::unique_ptr<Simulator> StartPty(int n, int baud = 0) {
    SimulatorOptions o;
    o.address = TestAddress(n);
    o.tcp = false;
    o.pty = true;
    o.serialBaud = baud;
    o.loadTemplate = false;
    auto sim = std::make_unique<Simulator>(o);
    sim->Controller().DefineTable("system_config", 1, {{"flow_rate_units", "INTEGER", 0, 3, true, 2}});
    sim->Controller().SetValue("system_config", "flow_rate_units", {}, "2");
    sim->Start();
    return sim;
}

std::string MiniReply(int address, const std::string& text) {
    std::string f = MiniFrame(address, text, true);
    f.pop_back();  // the controller's reply ends with C and 0x7F only
    return f;
}

}  // namespace

TEST(SimPty, BothFramingsWithTheSerialCheckByte) {
    auto sim = StartPty(40);
    ASSERT_FALSE(sim->PtyPath().empty());
    RawLink tool;
    ASSERT_TRUE(tool.OpenPty(sim->PtyPath()));

    tool.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(tool.ReadTerminal(), "*01OK\r\n");

    // The tool writes the frame, then the check byte and its tail apart.
    std::string frame = MiniFrame(1, "DV system_config flow_rate_units ", true);
    tool.Send(frame.substr(0, frame.size() - 3));
    usleep(20000);
    tool.Send(frame.substr(frame.size() - 3));
    EXPECT_EQ(tool.ReadMini(), MiniReply(1, "DV system_config flow_rate_units 2"));

    // A bad check byte from the tool: recorded, never answered.
    tool.Send(MiniFrame(1, "DC system_config flow_rate_units 1", true, true));
    EXPECT_TRUE(tool.Quiet(150));
    EXPECT_EQ(sim->Controller().CountEvents("TOOL_BAD_CHECK"), 1u);
    EXPECT_EQ(sim->Controller().Value("system_config", "flow_rate_units"), "2");
    auto in = sim->Controller().Frames(Direction::In);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[1].check, CheckVerdict::Good);
    EXPECT_EQ(in[2].check, CheckVerdict::Bad);
    EXPECT_EQ(in[2].link, LinkKind::Serial);

    // Reopening the line (the tool's close and open) keeps it working.
    tool.Close();
    ASSERT_TRUE(tool.OpenPty(sim->PtyPath()));
    tool.Send(MiniFrame(2, "HI", true));
    EXPECT_EQ(tool.ReadMini(), MiniReply(2, "OK"));
}

TEST(SimPty, HangUpReplacesTheLine) {
    auto sim = StartPty(41);
    std::string first = sim->PtyPath();
    RawLink tool;
    ASSERT_TRUE(tool.OpenPty(first));
    sim->Controller().AddFault(Fault::Make(FaultKind::Drop, "HI"));
    tool.Send(TerminalFrame(1, "HI"));
    EXPECT_TRUE(tool.ClosedByPeer());
    ASSERT_TRUE(sim->Controller().WaitForEvent("DROP", 2000));
    // A new pseudo-terminal is published once the old one is gone.
    for (int i = 0; i < 100 && sim->Server().PtyGeneration() < 2; ++i) usleep(10000);
    std::string second = sim->PtyPath();
    ASSERT_FALSE(second.empty());
    RawLink again;
    ASSERT_TRUE(again.OpenPty(second));
    again.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(again.ReadTerminal(), "*01OK\r\n");
}

TEST(SimPty, PacedAtTheBaudRate) {
    auto sim = StartPty(42, 2400);
    RawLink tool;
    ASSERT_TRUE(tool.OpenPty(sim->PtyPath()));
    // At 2400 baud (10 bits a byte) the 38 command bytes take 158 ms to
    // arrive, and the 37 reply bytes 154 ms to leave.
    const std::string command = TerminalFrame(1, "DV system_config flow_rate_units ");
    ASSERT_EQ(command.size(), 38u);
    auto t0 = std::chrono::steady_clock::now();
    tool.Send(command);
    // Half-way down the line the interpreter has seen nothing yet.
    usleep(60000);
    EXPECT_TRUE(sim->Controller().Frames(Direction::In).empty());
    EXPECT_EQ(tool.ReadTerminal(), "*01DV system_config flow_rate_units 2\r\n");
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(2000));

    // Frames written together queue behind each other on the line: the
    // second arrives 7 byte times after the first, and its reply leaves
    // after it, 21 byte times (88 ms) in all.
    t0 = std::chrono::steady_clock::now();
    tool.Send(TerminalFrame(1, "HI") + TerminalFrame(1, "HI"));
    EXPECT_EQ(tool.ReadTerminal(), "*01OK\r\n");
    EXPECT_EQ(tool.ReadTerminal(), "*01OK\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(85));
}

TEST(SimPty, PacingKeepsToTheLineOverManyExchanges) {
    // Waking a little late for every byte must not add up: 40 exchanges of
    // 7 + 7 bytes at 9600 baud are 583 ms of line time.
    auto sim = StartPty(43, 9600);
    RawLink tool;
    ASSERT_TRUE(tool.OpenPty(sim->PtyPath()));
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) {
        tool.Send(TerminalFrame(1, "HI"));
        ASSERT_EQ(tool.ReadTerminal(), "*01OK\r\n");
    }
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(580));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}
