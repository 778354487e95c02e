#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LinkTestSupport.h"
#include "link/MiniProtocol.h"
#include "link/SerialPort.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "platform/Clock.h"
#include "base/Messages.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

enum class Framing { Terminal, Mini };

std::unique_ptr<TerminalProtocol> Make(Framing framing, std::unique_ptr<ComStream> stream, int address) {
    if (framing == Framing::Mini) return std::make_unique<MiniProtocol>(std::move(stream), 1, address);
    return std::make_unique<TerminalProtocol>(std::move(stream), 0, address);
}

// A minicomputer reply frame around `body` (address digits and text).
std::string MiniReply(const std::string& body, int checkDelta = 0) {
    std::string frame = body + ETX;
    return STX + frame + static_cast<char>(XorChecksum(frame) + checkDelta) + 'x';
}

// A protocol over COM3, which is a pseudo-terminal the test drives.
class SerialProtocolTest : public ::testing::Test {
protected:
    void SetUp() override { MapComPort(profile, 3, pty.SlavePath()); }
    std::unique_ptr<TerminalProtocol> Open(Framing framing, int address = 1) {
        return Make(framing, std::make_unique<SerialPort>(3, nullptr, profile, clock), address);
    }
    MemoryProfile profile;
    PtyPair pty;
    FakeClock clock;
};

// Runs one exchange against a loopback peer: the peer reads what the
// protocol sent and answers with `reply` (or closes the connection).
// The real clock: a test clock would give the peer thread only one short
// slice of real time to answer, too little on a loaded machine.
struct TcpExchange {
    std::string received;
    void Run(Framing framing, int address, const std::function<void(TerminalProtocol&)>& client, std::string reply,
             bool closeAfterReading = false) {
        SystemClock clock;
        LoopbackPeer peer;
        peer.Serve([&](int fd) {
            received = ReadThrough(fd, framing == Framing::Mini ? ETX : '\n');
            if (closeAfterReading) return;
            WriteAll(fd, reply);
            // Anything more, until the client closes: longer than the reply
            // time-out, so that a silent peer is not taken for a dropped one.
            received += ReadSome(fd, 4096, 15000);
        });
        auto protocol = Make(framing, std::make_unique<TCPPort>(peer.Address(), peer.Port(), clock), address);
        ASSERT_TRUE(protocol->IsOpen());
        client(*protocol);
        protocol->Close();
    }
};

}  // namespace

TEST_F(SerialProtocolTest, FramesOnASerialLine) {
    const struct {
        const char* name;
        Framing framing;
        int address;
        std::string command;
        std::string wire;
    } cases[] = {
        {"terminal", Framing::Terminal, 7, "HI", "*07HI\r\n"},
        {"terminal, address 99", Framing::Terminal, 99, "DV system_config flow_rate_units",
         "*99DV system_config flow_rate_units\r\n"},
        {"minicomputer", Framing::Mini, 1, "HI", std::string("\x02" "01HI\x03" "\x03\x7F\x00", 9)},
        {"minicomputer, address 42", Framing::Mini, 42, "LO",
         std::string("\x02" "42LO\x03", 6) + char('4' ^ '2' ^ 'L' ^ 'O' ^ 3) + std::string("\x7F\x00", 2)},
        {"text goes out as Windows-1252", Framing::Terminal, 1, "PN Caf\xC3\xA9 \xE2\x82\xAC", "*01PN Caf\xE9 \x80\r\n"},
    };
    for (const auto& c : cases) {
        auto protocol = Open(c.framing, c.address);
        ASSERT_TRUE(protocol->IsOpen()) << c.name;
        ASSERT_TRUE(protocol->Send(c.command)) << c.name;
        EXPECT_EQ(pty.Read(c.wire.size() + 1, 100), c.wire) << c.name;
        EXPECT_EQ(protocol->LastFrame(), c.wire) << c.name;
    }
}

TEST(TcpProtocol, FramesOnTcpCarryNoCheckTail) {
    const struct {
        const char* name;
        Framing framing;
        int address;
        std::string wire;
    } cases[] = {
        {"terminal", Framing::Terminal, 7, "*07HI\r\n"},
        {"minicomputer", Framing::Mini, 1, std::string("\x02" "01HI\x03", 6)},
    };
    for (const auto& c : cases) {
        TcpExchange exchange;
        exchange.Run(c.framing, c.address, [](TerminalProtocol& p) { EXPECT_TRUE(p.Send("HI")); }, "");
        EXPECT_EQ(exchange.received, c.wire) << c.name;
    }
}

TEST_F(SerialProtocolTest, TerminalReplies) {
    const struct {
        const char* name;
        std::string wire;
        int status;
        std::string text;
        int errorNumber;
    } cases[] = {
        {"accepted", "*07OK\r\n", kCommOk, "OK", 0},
        {"empty text", "*07\r\n", kCommOk, "", 0},
        {"refused", "*07NO05\r\n", kCommRejected, "", 5},
        {"refused, digits then text", "*07NO94 busy\r\n", kCommRejected, "", 94},
        {"refused without a number", "*07NO\r\n", kCommRejected, "", 0},
        {"refusal number too large", "*07NO99999999999\r\n", kCommRejected, "", 0x7FFFFFFF},
        {"no CR", "*07OK\n", kCommProtocolError, "", 0},
        {"CR before the address", "*0\r\n", kCommProtocolError, "", 0},
        {"text cut at the first CR", "*07A\rB\r\n", kCommOk, "A", 0},
        {"junk before the start", std::string("\x02xx\r\n#", 6) + "*07OK\r\n", kCommOk, "OK", 0},
        {"another station's reply is passed over", "*12XX\r\n*07OK\r\n", kCommOk, "OK", 0},
        {"only another station answers", "*12OK\r\n", kCommTimeout, "", 0},
        {"Windows-1252 text", "*07Z\xFCrich \x80\r\n", kCommOk, "Z\xC3\xBCrich \xE2\x82\xAC", 0},
        {"silence", "", kCommTimeout, "", 0},
        {"no LF", "*07OK\r", kCommTimeout, "", 0},
    };
    for (const auto& c : cases) {
        PtyPair line;
        MapComPort(profile, 3, line.SlavePath());
        auto protocol = Open(Framing::Terminal, 7);
        ASSERT_TRUE(protocol->IsOpen()) << c.name;
        line.Write(c.wire);
        std::string reply = "untouched";
        EXPECT_EQ(protocol->Receive(reply), c.status) << c.name;
        EXPECT_EQ(protocol->GetStatus(), c.status) << c.name;
        EXPECT_EQ(reply, c.status == kCommOk ? c.text : "untouched") << c.name;
        if (c.status == kCommRejected) {
            EXPECT_EQ(protocol->GetErrorNumber(), c.errorNumber) << c.name;
        }
    }
}

TEST_F(SerialProtocolTest, MinicomputerReplies) {
    const struct {
        const char* name;
        std::string wire;
        int status;
        std::string text;
        int errorNumber;
    } cases[] = {
        {"accepted", MiniReply("01OK"), kCommOk, "OK", 0},
        {"refused after the address", MiniReply("01NO94"), kCommRejected, "", 94},
        {"refused without the address", MiniReply("NO05"), kCommRejected, "", 5},
        {"another station's reply is passed over", MiniReply("42XX") + MiniReply("01OK"), kCommOk, "OK", 0},
        {"bad check byte", MiniReply("01OK", 1), kCommProtocolError, "", 0},
        {"bad check byte on a refusal", MiniReply("01NO05", 1), kCommProtocolError, "", 0},
        {"junk before the start", "**07OK\r\n" + MiniReply("01OK"), kCommOk, "OK", 0},
        {"too short for an address", MiniReply("0"), kCommProtocolError, "", 0},
        {"check byte equals ETX", MiniReply("01\x01"), kCommOk, "\x01", 0},
        {"trailing byte missing", MiniReply("01OK").substr(0, 6), kCommTimeout, "", 0},
    };
    for (const auto& c : cases) {
        PtyPair line;
        MapComPort(profile, 3, line.SlavePath());
        auto protocol = Open(Framing::Mini);
        ASSERT_TRUE(protocol->IsOpen()) << c.name;
        line.Write(c.wire);
        std::string reply = "untouched";
        EXPECT_EQ(protocol->Receive(reply), c.status) << c.name;
        EXPECT_EQ(reply, c.status == kCommOk ? c.text : "untouched") << c.name;
        if (c.status == kCommRejected) {
            EXPECT_EQ(protocol->GetErrorNumber(), c.errorNumber) << c.name;
        }
    }
}

TEST_F(SerialProtocolTest, ReplyLengthLimits) {
    const std::string longText(4000, 'A');
    const std::string fullText(4092, 'B');  // with address, CR and LF: 4096 bytes after the start
    const struct {
        const char* name;
        std::string wire;
        int status;
        std::size_t textLength;
    } cases[] = {
        {"4000 characters", "*01" + longText + "\r\n", kCommOk, 4000},
        {"exactly the limit", "*01" + fullText + "\r\n", kCommOk, 4092},
        {"one byte over", "*01" + fullText + "B\r\n", kCommProtocolError, 0},
        {"start, then no terminator", "*" + std::string(5000, 'C'), kCommProtocolError, 0},
        {"no start at all", std::string(5000, 'D'), kCommProtocolError, 0},
    };
    for (const auto& c : cases) {
        PtyPair line;
        MapComPort(profile, 3, line.SlavePath());
        // The real clock: the writer thread may be slow to start and a long
        // reply fills the line in several pieces; a test clock would time
        // out between them.
        SystemClock realTime;
        auto protocol = Make(Framing::Terminal, std::make_unique<SerialPort>(3, nullptr, profile, realTime), 1);
        std::thread writer([&] { line.Write(c.wire); });
        std::string reply;
        Stopwatch real;
        EXPECT_EQ(protocol->Receive(reply), c.status) << c.name;
        EXPECT_EQ(reply.size(), c.textLength) << c.name;
        EXPECT_LT(real.Ms(), 10000) << c.name;  // no hang; generous for a loaded machine
        writer.join();
    }
}

TEST_F(SerialProtocolTest, LateReplyIsNotTakenForTheNextOne) {
    auto protocol = Open(Framing::Terminal);
    ASSERT_TRUE(protocol->Send("HI"));
    pty.Read(7);
    // The first reply comes after the caller gave up on it.
    pty.Write("*01LATE\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(protocol->Send("DV x"));
    pty.Read(9);
    pty.Write("*01NEW\r\n");
    std::string reply;
    EXPECT_EQ(protocol->Receive(reply), kCommOk);
    EXPECT_EQ(reply, "NEW");
}

// The line is only drained before a command when the last one was left
// without its whole answer; each way of leaving it so is followed by the
// rest of that answer arriving late, which must not answer the next command.
TEST_F(SerialProtocolTest, LateRestOfAnUnfinishedAnswerIsNotTakenForTheNext) {
    const struct {
        const char* name;
        std::string early;  // written before the first Receive
        std::string late;   // written after it failed
        int status;
    } cases[] = {
        {"no answer in time", "", "*01LATE\r\n", kCommTimeout},
        {"answer cut short", "*01PAR", "TIAL\r\n", kCommTimeout},
        {"answer without its address", "*\r\n", "*01LATE\r\n", kCommProtocolError},
    };
    for (const auto& c : cases) {
        auto protocol = Open(Framing::Terminal);
        ASSERT_TRUE(protocol->Send("HI")) << c.name;
        pty.Read(7);
        pty.Write(c.early);
        std::string reply;
        EXPECT_EQ(protocol->Receive(reply), c.status) << c.name;
        pty.Write(c.late);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the late bytes are on the line
        ASSERT_TRUE(protocol->Send("DV x")) << c.name;
        pty.Read(9);
        pty.Write("*01NEW\r\n");
        EXPECT_EQ(protocol->Receive(reply), kCommOk) << c.name;
        EXPECT_EQ(reply, "NEW") << c.name;
    }
}

TEST_F(SerialProtocolTest, CommandsThatCannotBeFramedAreRefused) {
    const struct {
        const char* name;
        Framing framing;
        int address;
        std::size_t length;
        bool sent;
    } cases[] = {
        {"longest terminal command", Framing::Terminal, 1, 1017, true},
        {"longest minicomputer command", Framing::Mini, 1, 1017, true},
        {"terminal command too long", Framing::Terminal, 1, 1018, false},
        {"minicomputer command too long", Framing::Mini, 1, 1018, false},
        {"address 0", Framing::Terminal, 0, 2, false},
        {"address 100", Framing::Terminal, 100, 2, false},
        {"address -1", Framing::Mini, -1, 2, false},
    };
    for (const auto& c : cases) {
        auto protocol = Open(c.framing, c.address);
        ASSERT_TRUE(protocol->IsOpen()) << c.name;
        const bool sent = protocol->Send(std::string(c.length, 'Q'));
        EXPECT_EQ(sent, c.sent) << c.name;
        const std::string wire = pty.Read(2048, 100);
        if (c.sent) {
            EXPECT_EQ(wire.size(), c.length + (c.framing == Framing::Mini ? 7 : 5)) << c.name;
        } else {
            EXPECT_EQ(wire, "") << c.name;
            EXPECT_EQ(protocol->GetStatus(), kCommTransmitError) << c.name;
        }
    }
}

TEST_F(SerialProtocolTest, ErrorTexts) {
    auto protocol = Open(Framing::Terminal);
    pty.Write("*01NO03\r\n");
    std::string reply;
    ASSERT_EQ(protocol->Receive(reply), kCommRejected);
    EXPECT_EQ(protocol->GetReplyText(), "Value out of Range");
    EXPECT_EQ(protocol->ErrorText("Push failed"), "Push failed - Value out of Range");
    EXPECT_EQ(protocol->ErrorText(), "Command Rejected -  - Value out of Range");

    pty.Write("*01NO200\r\n");
    ASSERT_EQ(protocol->Receive(reply), kCommRejected);
    EXPECT_EQ(protocol->GetReplyText(), "Unknown Error 200");

    // Any other failure is the stream's, whatever the context.
    ASSERT_EQ(protocol->Receive(reply), kCommTimeout);
    EXPECT_EQ(protocol->ErrorText("Push failed"), "Communications error on port 3 - Timeout waiting for response");
}

TEST_F(SerialProtocolTest, ConstructorsAndDescribe) {
    const PortState state = *ParseCommSettings("9600,E,7,2");
    TerminalProtocol terminal(3, &state, 0, profile, clock);
    EXPECT_TRUE(terminal.IsOpen());
    EXPECT_EQ(terminal.GetMode(), 0);
    EXPECT_EQ(terminal.GetAddress(), 1);
    terminal.SetAddress(5);
    EXPECT_EQ(terminal.Describe(), "Com3:9600,E,7,2 Address:5");
    terminal.Close();
    EXPECT_FALSE(terminal.IsOpen());
    EXPECT_EQ(terminal.Describe(), "Comm Not Enabled");

    MiniProtocol mini(3, &state, profile, clock);
    EXPECT_TRUE(mini.IsOpen());
    EXPECT_EQ(mini.GetMode(), 1);
    EXPECT_EQ(mini.GetAddress(), 1);
    EXPECT_EQ(mini.GetDataBits(), 7);
}

TEST_F(SerialProtocolTest, BinaryFrames) {
    auto protocol = Open(Framing::Mini);
    auto& mini = static_cast<MiniProtocol&>(*protocol);
    ASSERT_TRUE(mini.SendEscaped(std::string("\x02\x03\x7F\x1B" "A", 5)));
    const std::string body = std::string("01\x1BS\x1B" "E\x1BP\x1B\x1B" "A", 11) + ETX;
    EXPECT_EQ(pty.Read(64, 100), STX + body + char(XorChecksum(body)) + std::string("\x7F\x00", 2));

    const struct {
        const char* name;
        std::string escapedPayload;
        int result;
        std::vector<uint8_t> payload;
        int errorNumber;
    } cases[] = {
        {"status word clear", std::string("\x1BS" "a\x1BP" "bc\x00\x10\x1B" "E", 11), 8,
         {0x02, 'a', 0x7F, 'b', 'c', 0x00, 0x10, 0x03}, 0x10},
        {"refused", std::string("abcde\x80\x06", 7), -8, {'a', 'b', 'c', 'd', 'e', 0x80, 0x06}, 0x8006},
        {"too short for a status word", "abcdef", -9, {}, 0},
    };
    for (const auto& c : cases) {
        pty.Write(MiniReply("01" + c.escapedPayload));
        std::vector<uint8_t> payload;
        EXPECT_EQ(mini.ReceiveBinary(payload), c.result) << c.name;
        EXPECT_EQ(payload, c.payload) << c.name;
        if (c.result != -9) {
            EXPECT_EQ(mini.GetErrorNumber(), c.errorNumber) << c.name;
        }
    }
    EXPECT_EQ(mini.GetReplyText(), "Bad CRC");

    EXPECT_FALSE(mini.SendEscaped(std::string(509, '\x03'))) << "1018 bytes once escaped";
    EXPECT_EQ(mini.GetStatus(), kCommTransmitError);
}

TEST(TcpProtocol, RepliesAndFailures) {
    const struct {
        const char* name;
        Framing framing;
        std::string reply;
        bool peerCloses;
        int status;
        std::string text;
    } cases[] = {
        {"terminal", Framing::Terminal, "*07OK\r\n", false, kCommOk, "OK"},
        {"terminal refusal", Framing::Terminal, "*07NO05\r\n", false, kCommRejected, ""},
        {"minicomputer", Framing::Mini, MiniReply("07OK"), false, kCommOk, "OK"},
        {"minicomputer, bad check byte", Framing::Mini, MiniReply("07OK", 5), false, kCommProtocolError, ""},
        {"silent controller", Framing::Terminal, "", false, kCommTimeout, ""},
        {"controller hangs up", Framing::Mini, "", true, kCommDropped, ""},
    };
    for (const auto& c : cases) {
        TcpExchange exchange;
        exchange.Run(
            c.framing, 7,
            [&](TerminalProtocol& p) {
                ASSERT_TRUE(p.Send("HI")) << c.name;
                std::string reply = "untouched";
                EXPECT_EQ(p.Receive(reply), c.status) << c.name;
                EXPECT_EQ(reply, c.status == kCommOk ? c.text : "untouched") << c.name;
                if (c.status == kCommRejected) {
                    EXPECT_EQ(p.GetErrorNumber(), 5) << c.name;
                }
                if (c.peerCloses) {
                    EXPECT_FALSE(p.IsOpen()) << c.name;
                    EXPECT_FALSE(p.Send("HI")) << c.name;  // no SIGPIPE
                    EXPECT_EQ(p.GetStatus(), kCommDropped) << c.name;
                }
            },
            c.reply, c.peerCloses);
    }
}

namespace {

// The controller's side of a serial line for Transact: reads each command
// frame and answers it from a script ("" = no answer), recording the frames.
class ScriptedLine {
public:
    ScriptedLine(PtyPair& pty, std::vector<std::string> answers) : pty_(pty), answers_(std::move(answers)) {
        thread_ = std::thread([this] {
            for (const std::string& answer : answers_) {
                std::string frame;
                while (frame.empty() || frame.back() != '\n') {
                    const std::string byte = pty_.Read(1, 3000);
                    if (byte.empty()) return;
                    frame += byte;
                }
                frames_.push_back(frame);
                if (!answer.empty()) pty_.Write(answer);
            }
        });
    }
    ~ScriptedLine() { Join(); }
    const std::vector<std::string>& Frames() {
        Join();
        return frames_;
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    PtyPair& pty_;
    std::vector<std::string> answers_;
    std::vector<std::string> frames_;
    std::thread thread_;
};

// Real time running five times faster: a peer thread can still answer
// within a reply deadline, and a time-out costs a fraction of a second.
class FastClock : public Clock {
public:
    explicit FastClock(int64_t speed = 5) : speed_(speed) {}
    int64_t NowMs() override { return real_.NowMs() * speed_; }
    void SleepMs(int64_t ms) override { real_.SleepMs(ms / speed_); }

private:
    int64_t speed_;
    SystemClock real_;
};

}  // namespace

TEST_F(SerialProtocolTest, TransactTakesOnlyTheAnswerToItsCommand) {
    const std::string read = "DV meter_config meter_factor 01 ";
    const struct {
        const char* name;
        std::string command;
        std::vector<std::string> answers;  // per frame the tool sends
        int status;
        std::string reply;
        std::vector<std::string> frames;
        // Frames nobody asked for, found by the next exchange at the latest.
        unsigned unasked = 0;
    } cases[] = {
        {"a read's answer", read, {"*01DV meter_config meter_factor 01 1.0025\r\n"}, kCommOk,
         "DV meter_config meter_factor 01 1.0025", {"*01" + read + "\r\n"}},
        {"a late answer to another read is skipped", read,
         {"*01DV meter_config k_factor 01 1000.0\r\n*01DV meter_config meter_factor 01 1.0025\r\n"}, kCommOk,
         "DV meter_config meter_factor 01 1.0025", {"*01" + read + "\r\n"}, 1},
        {"a read of another index is skipped", read,
         {"*01DV meter_config meter_factor 011 7\r\n*01DV meter_config meter_factor 01 2\r\n"}, kCommOk,
         "DV meter_config meter_factor 01 2", {"*01" + read + "\r\n"}, 1},
        {"a refusal answers any command", read, {"*01NO03\r\n"}, kCommRejected, "", {"*01" + read + "\r\n"}},
        {"a write's OK", "DC arm_config low_flow_rate 300", {"*01OK\r\n"}, kCommOk, "OK",
         {"*01DC arm_config low_flow_rate 300\r\n"}},
        {"a late read answer while writing is skipped", "DC arm_config low_flow_rate 300",
         {"*01DV arm_config x 5\r\n*01OK\r\n"}, kCommOk, "OK", {"*01DC arm_config low_flow_rate 300\r\n"}, 1},
        // Any text but a refusal stores a write: no drain, no HI after it.
        {"a value written, answered DONE", "DC arm_config low_flow_rate 300", {"*01DONE\r\n"}, kCommOk, "DONE",
         {"*01DC arm_config low_flow_rate 300\r\n"}},
        {"a level written, answered with a word", "XW arm_config low_flow_rate 2", {"*01SET 2\r\n"}, kCommOk,
         "SET 2", {"*01XW arm_config low_flow_rate 2\r\n"}},
        {"a program code written, answered with bytes", "PC P1 101 Diesel", {"*01\x7F\x12\r\n"}, kCommOk,
         "\x7F\x12", {"*01PC P1 101 Diesel\r\n"}},
        {"a late program-code read while writing is skipped", "PC P1 101 Diesel",
         {"*01PV P1 101 Petrol\r\n*01DONE\r\n"}, kCommOk, "DONE", {"*01PC P1 101 Diesel\r\n"}, 1},
        {"a write echoed back is passed over", "XW arm_config low_flow_rate 2",
         {"*01XW arm_config low_flow_rate 2\r\n*01OK\r\n"}, kCommOk, "OK",
         {"*01XW arm_config low_flow_rate 2\r\n"}},
        {"a write only echoed is not stored", "XW arm_config low_flow_rate 2",
         {"*01XW arm_config low_flow_rate 2\r\n", "*01OK\r\n"}, kCommTimeout, "",
         {"*01XW arm_config low_flow_rate 2\r\n", "*01HI\r\n"}},
        {"a frame without CR is a protocol error, then HI", "DC arm_config low_flow_rate 300",
         {"*01OK\n", "*01OK\r\n"}, kCommProtocolError, "",
         {"*01DC arm_config low_flow_rate 300\r\n", "*01HI\r\n"}},
        {"an echoed HI is not its answer", "HI", {"*01HI\r\n*01OK\r\n"}, kCommOk, "OK", {"*01HI\r\n"}},
        {"time-out, then HI brings the line back", read, {"", "*01OK\r\n"}, kCommTimeout, "",
         {"*01" + read + "\r\n", "*01HI\r\n"}},
        {"a reply after the HI's answer is drained and shows the replies out of step", read,
         {"", "*01DV meter_config meter_factor 01 9\r\n*01OK\r\n"}, kCommTimeout, "",
         {"*01" + read + "\r\n", "*01HI\r\n"}, 1},
        {"a refusal of the first HI may be the command's own, late: a second HI", "DC arm_config low_flow_rate 300",
         {"", "*01NO03\r\n", "*01OK\r\n"}, kCommTimeout, "",
         {"*01DC arm_config low_flow_rate 300\r\n", "*01HI\r\n", "*01HI\r\n"}},
        {"a stray OK before a refusal: the refusal answers nothing now", "DC arm_config low_flow_rate 300",
         {"*01OK\r\n*01NO03\r\n"}, kCommOk, "OK", {"*01DC arm_config low_flow_rate 300\r\n"}, 1},
        {"an OK sent twice", "DC arm_config low_flow_rate 300", {"*01OK\r\n*01OK\r\n"}, kCommOk, "OK",
         {"*01DC arm_config low_flow_rate 300\r\n"}, 1},
        {"a read's answer sent twice", read,
         {"*01DV meter_config meter_factor 01 2\r\n*01DV meter_config meter_factor 01 2\r\n"}, kCommOk,
         "DV meter_config meter_factor 01 2", {"*01" + read + "\r\n"}, 1},
    };
    for (const auto& c : cases) {
        PtyPair line;
        MapComPort(profile, 3, line.SlavePath());
        FastClock fast;
        auto protocol = Make(Framing::Terminal, std::make_unique<SerialPort>(3, nullptr, profile, fast), 1);
        ScriptedLine peer(line, c.answers);
        std::string reply = "untouched";
        EXPECT_EQ(protocol->Transact(c.command, reply), c.status) << c.name;
        EXPECT_EQ(reply, c.status == kCommOk ? c.reply : "untouched") << c.name;
        EXPECT_FALSE(protocol->LinkSilent()) << c.name;
        EXPECT_EQ(peer.Frames(), c.frames) << c.name;
        // The next exchange is in step again.
        std::thread next([&] {
            const std::string frame = line.Read(7, 3000);
            line.Write("*01OK\r\n");
            EXPECT_EQ(frame, "*01HI\r\n") << c.name;
        });
        EXPECT_EQ(protocol->Transact("HI", reply), kCommOk) << c.name;
        EXPECT_EQ(reply, "OK") << c.name;
        next.join();
        EXPECT_EQ(protocol->UnaskedReplies(), c.unasked) << c.name;
    }
}

// After a time-out the "HI" waits until the line has been quiet for a whole
// reply deadline: a reply that comes just past its deadline, from a
// controller that then answers slowly, is not taken for the "HI"'s answer,
// and the "HI"'s own answer is not taken for the next command's.
TEST_F(SerialProtocolTest, AfterATimeOutTheLineMustBeQuietForADeadlineBeforeHi) {
    FastClock fast;
    PtyPair line;
    MapComPort(profile, 3, line.SlavePath());
    auto protocol = Make(Framing::Terminal, std::make_unique<SerialPort>(3, nullptr, profile, fast), 1);
    const int deadlineRealMs = SerialPort::kByteTimeoutMs / 5;
    std::vector<std::string> frames;
    std::thread peer([&] {
        auto frame = [&] {
            std::string f;
            while (f.empty() || f.back() != '\n') {
                const std::string byte = line.Read(1, 8000);
                if (byte.empty()) return f;
                f += byte;
            }
            return f;
        };
        frames.push_back(frame());
        // Just past the deadline, then slow.
        std::this_thread::sleep_for(std::chrono::milliseconds(deadlineRealMs + 60));
        line.Write("*01OK\r\n");
        frames.push_back(frame());
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        line.Write("*01OK\r\n");
        frames.push_back(frame());
        line.Write("*01NO03\r\n");
    });
    std::string reply;
    EXPECT_EQ(protocol->Transact("DC arm_config low_flow_rate 300", reply), kCommTimeout);
    EXPECT_EQ(protocol->Transact("DC arm_config high_flow_rate 900", reply), kCommRejected);
    EXPECT_EQ(protocol->GetErrorNumber(), 3);
    peer.join();
    EXPECT_EQ(frames, (std::vector<std::string>{"*01DC arm_config low_flow_rate 300\r\n", "*01HI\r\n",
                                                "*01DC arm_config high_flow_rate 900\r\n"}));
    // The late reply answered the command that timed out.
    EXPECT_EQ(protocol->UnaskedReplies(), 0u);
}

// Counting commands, not resynchronisations: a controller that answers
// "HI" and nothing else is given up after three commands in a row.
TEST_F(SerialProtocolTest, AControllerThatAnswersOnlyHiIsGivenUpAfterThreeCommands) {
    FastClock fast;
    PtyPair line;
    MapComPort(profile, 3, line.SlavePath());
    auto protocol = Make(Framing::Terminal, std::make_unique<SerialPort>(3, nullptr, profile, fast), 1);
    ScriptedLine peer(line, {"", "*01OK\r\n", "", "*01OK\r\n", ""});
    std::string reply;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(protocol->Transact("DC arm_config low_flow_rate " + std::to_string(i), reply), kCommTimeout) << i;
        EXPECT_EQ(protocol->LinkSilent(), i == 3) << i;
    }
    EXPECT_EQ(peer.Frames(), (std::vector<std::string>{"*01DC arm_config low_flow_rate 1\r\n", "*01HI\r\n",
                                                       "*01DC arm_config low_flow_rate 2\r\n", "*01HI\r\n",
                                                       "*01DC arm_config low_flow_rate 3\r\n"}));
}

// A reply whose bytes trickle in: one that ends within its time is taken,
// one that never ends is given up as a silent controller is, on either line
// and in either framing, however long the controller goes on.
TEST(TricklingReply, AReplyThatNeverEndsIsGivenUpAndASlowOneThatEndsIsTaken) {
    // Twenty times real time: two seconds a byte is a tenth of a second.
    constexpr int64_t kSpeed = 20;
    const struct {
        const char* name;
        bool serial;
        Framing framing;
        int64_t byteMs;     // between bytes, by the test clock
        bool endless;       // the reply never ends (else "OK", whole)
    } cases[] = {
        {"serial, terminal, a byte every 2 s without end", true, Framing::Terminal, 2000, true},
        {"serial, minicomputer, a byte every 2 s without end", true, Framing::Mini, 2000, true},
        {"TCP, terminal, a byte every 2 s without end", false, Framing::Terminal, 2000, true},
        {"TCP, minicomputer, a byte every 2 s without end", false, Framing::Mini, 2000, true},
        {"serial, terminal, an OK over 5 s", true, Framing::Terminal, 700, false},
        {"serial, minicomputer, an OK over 5 s", true, Framing::Mini, 700, false},
        {"TCP, terminal, an OK over 5 s", false, Framing::Terminal, 700, false},
    };
    for (const auto& c : cases) {
        FastClock fast(kSpeed);
        std::atomic<bool> done{false};
        // The controller's side: after the first command, the reply one byte
        // at a time; an endless one goes on for five minutes by the test
        // clock at most, long past any bound the link should keep.
        auto trickle = [&](int fd) {
            const char last = c.framing == Framing::Mini ? ETX : '\n';
            if (ReadThrough(fd, last, 5000).empty()) return;
            const std::string reply = c.endless ? (c.framing == Framing::Mini ? "\x02" "01" : "*01") + std::string(5000, 'x')
                                                : (c.framing == Framing::Mini ? MiniReply("01OK") : "*01OK\r\n");
            for (std::size_t i = 0; i < reply.size() && !done && i * c.byteMs < 300000; ++i) {
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.byteMs / kSpeed));
                WriteAll(fd, reply.substr(i, 1));
            }
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        MemoryProfile profile;
        std::unique_ptr<PtyPair> line;
        std::unique_ptr<LoopbackPeer> peer;
        std::thread serialPeer;
        std::unique_ptr<TerminalProtocol> protocol;
        if (c.serial) {
            line = std::make_unique<PtyPair>();
            MapComPort(profile, 3, line->SlavePath());
            protocol = Make(c.framing, std::make_unique<SerialPort>(3, nullptr, profile, fast), 1);
            serialPeer = std::thread([&] { trickle(line->Master()); });
        } else {
            peer = std::make_unique<LoopbackPeer>();
            peer->Serve(trickle);
            protocol = Make(c.framing, std::make_unique<TCPPort>(peer->Address(), peer->Port(), fast), 1);
        }
        ASSERT_TRUE(protocol->IsOpen()) << c.name;
        const int64_t start = fast.NowMs();
        std::string reply = "untouched";
        const int status = protocol->Transact("DC arm_config low_flow_rate 300", reply);
        const int64_t took = fast.NowMs() - start;
        done = true;
        if (serialPeer.joinable()) serialPeer.join();
        if (peer) peer->Join();
        if (c.endless) {
            EXPECT_EQ(status, kCommTimeout) << c.name;
            EXPECT_TRUE(protocol->LinkSilent()) << c.name;
            // Three waits of two reply times and the line time of a frame,
            // with their quiet waits between.
            EXPECT_LT(took, 90000) << c.name;
        } else {
            EXPECT_EQ(status, kCommOk) << c.name;
            EXPECT_EQ(reply, "OK") << c.name;
        }
    }
}

// A binary reply is bounded as a text reply is: one that trickles in without
// end is given up after two reply times and a long frame's line time, not
// read for as long as the controller goes on.
TEST(TricklingReply, ABinaryReplyThatNeverEndsIsGivenUp) {
    constexpr int64_t kSpeed = 20;
    FastClock fast(kSpeed);
    PtyPair line;
    MemoryProfile profile;
    MapComPort(profile, 3, line.SlavePath());
    MiniProtocol mini(std::make_unique<SerialPort>(3, nullptr, profile, fast), 1, 1);
    ASSERT_TRUE(mini.IsOpen());
    ASSERT_TRUE(mini.SendEscaped("\x01\x02"));
    std::atomic<bool> done{false};
    // A byte every two seconds by the test clock, for five minutes at most.
    std::thread controller([&] {
        if (ReadThrough(line.Master(), ETX, 5000).empty()) return;
        WriteAll(line.Master(), "\x02" "01");
        for (int i = 0; i < 150 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2000 / kSpeed));
            WriteAll(line.Master(), "x");
        }
    });
    const int64_t start = fast.NowMs();
    std::vector<uint8_t> payload;
    const int result = mini.ReceiveBinary(payload);
    const int64_t took = fast.NowMs() - start;
    done = true;
    controller.join();
    EXPECT_EQ(result, -kCommTimeout);
    EXPECT_TRUE(payload.empty());
    EXPECT_LT(took, 20000);
}

// At a low speed a long command takes seconds on the line, and the
// controller can answer only once it has all of it: the reply's time counts
// from then, not from when the kernel took the bytes.
TEST(SlowLine, ALongCommandIsAnsweredInTimeOnceItHasLeftTheLine) {
    FastClock fast;
    PtyPair line;
    MemoryProfile profile;
    MapComPort(profile, 3, line.SlavePath());
    PortState slow;
    slow.BaudRate = 1200;  // 10 bits a byte: 120 bytes a second
    for (Framing framing : {Framing::Terminal, Framing::Mini}) {
        auto protocol = Make(framing, std::make_unique<SerialPort>(3, &slow, profile, fast), 1);
        ASSERT_TRUE(protocol->IsOpen());
        const std::string command = "DC report_config header_text " + std::string(960, 'H');
        // The frame's line time (about 8.3 s) and then 3 s, by the test clock.
        const int64_t lineMs = protocol->GetStream().LineTimeMs(command.size() + 8);
        std::thread controller([&] {
            if (ReadThrough(line.Master(), framing == Framing::Mini ? ETX : '\n', 5000).empty()) return;
            if (framing == Framing::Mini) line.Read(2, 500);
            std::this_thread::sleep_for(std::chrono::milliseconds((lineMs + 3000) / 5));
            line.Write(framing == Framing::Mini ? MiniReply("01OK") : "*01OK\r\n");
        });
        std::string reply;
        EXPECT_EQ(protocol->Transact(command, reply), kCommOk) << static_cast<int>(framing);
        EXPECT_EQ(reply, "OK");
        controller.join();
    }
}

TEST_F(SerialProtocolTest, SilentControllerIsGivenUpAfterThreeUnansweredExchanges) {
    for (Framing framing : {Framing::Terminal, Framing::Mini}) {
        PtyPair line;
        MapComPort(profile, 3, line.SlavePath());
        auto protocol = Open(framing, 1);
        ASSERT_TRUE(protocol->Send("HI"));
        line.Read(16, 200);
        std::string reply;
        EXPECT_EQ(protocol->Transact("DC system_config flow_rate_units 1", reply), kCommTimeout);
        EXPECT_TRUE(protocol->LinkSilent());
        EXPECT_EQ(protocol->GetStatus(), kCommTimeout);
        // The command and two HIs, nothing more.
        const std::string wire = line.Read(4096, 200);
        const char* hi = framing == Framing::Mini ? "\x02" "01HI\x03" : "*01HI\r\n";
        std::size_t his = 0;
        for (std::size_t at = wire.find(hi); at != std::string::npos; at = wire.find(hi, at + 1)) ++his;
        EXPECT_EQ(his, 2u);
        EXPECT_NE(wire.find("flow_rate_units"), std::string::npos);
    }
}

namespace ferrolyn {
namespace {

// Which replies answer which command, under each rule an exchange can ask for.
TEST(ReplyMatching, EachRuleTakesOnlyWhatCanAnswerItsCommand) {
    struct Case {
        const char* command;
        const char* reply;
        ReplyRule rule;
        bool answers;
    };
    const Case cases[] = {
        // A read takes only the echo of its own words.
        {"DV system_config vol_units ", "DV system_config vol_units 2", ReplyRule::kOwn, true},
        {"DV system_config vol_units ", "DV system_config temp_units 2", ReplyRule::kOwn, false},
        {"DV system_config vol_units ", "VERIFYING", ReplyRule::kOwn, false},
        // The verification poll and typed lines: a text that echoes no read.
        {"DV system_config flow_rate_units", "VERIFYING", ReplyRule::kOwnOrBare, true},
        {"DV system_config flow_rate_units", "DV comm_config com_lnk_prog 3", ReplyRule::kOwnOrBare, false},
        // An empty reply answers a read (holding no value); a total only by its echo.
        {"DV system_config vol_units ", "", ReplyRule::kOwn, true},
        {"VT R P1", "", ReplyRule::kOwn, false},
        // The handshake: "HI" back is an echoing line, shown as such only when asked.
        {"HI", "HI", ReplyRule::kOwn, false},
        {"HI", "HI", ReplyRule::kOwnOrEcho, true},
        {"HI", "OK", ReplyRule::kOwn, true},
        // Writes take any text but a read's late echo or their own line.
        {"DC arm_config low_flow_rate 5", "OK", ReplyRule::kOwn, true},
        {"DC arm_config low_flow_rate 5", "DV arm_config low_flow_rate 4", ReplyRule::kOwn, false},
        {"DC arm_config low_flow_rate 5", "DC arm_config low_flow_rate 5", ReplyRule::kOwn, false},
        // Totals: their words, or "VT", the letter and two digits.
        {"VT R P1", "VT R P1 12345", ReplyRule::kOwn, true},
        {"VT R P1", "VT R01 1500.0", ReplyRule::kOwn, true},
        {"VT R P1", "VT R02 1500.0", ReplyRule::kOwn, false},
        {"VT A03", "VT A03 7", ReplyRule::kOwn, true},
        {"VT G 3", "VT G03 7", ReplyRule::kOwn, true},
        {"VT G 3", "VT R03 7", ReplyRule::kOwn, false},
        // Program codes echo the directory and the code.
        {"PV CF 001 7", "PV CF 001 7", ReplyRule::kOwn, true},
        {"PV CF 001 7", "PV CF 002 7", ReplyRule::kOwn, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchReply(c.command, c.reply, c.rule) == ReplyFit::kAnswer, c.answers)
            << c.command << " / " << c.reply << " / " << static_cast<int>(c.rule);
}

}  // namespace
}  // namespace ferrolyn
