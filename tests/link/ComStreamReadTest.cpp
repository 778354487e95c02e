// The reads both byte streams promise alike, run over each: a serial port on
// a pseudo-terminal and a TCP connection to a loopback listener. What only
// one of them does (a counted read that waits for every byte, a receive
// time-out that can be set, how a lost line shows) stays in its own file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <type_traits>

#include "LinkTestSupport.h"
#include "link/SerialPort.h"
#include "link/TCPPort.h"
#include "platform/Clock.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

// Serial port COM3 on a pseudo-terminal whose master end the test plays.
class PtySerialLine {
public:
    // A silent line fails a read after the per-byte time-out.
    static constexpr int64_t kSilenceMs = 4200;

    PtySerialLine() { MapComPort(profile_, 3, pty_.SlavePath()); }
    std::unique_ptr<ComStream> Open(Clock& clock) {
        return std::make_unique<SerialPort>(3, nullptr, profile_, clock);
    }
    void Send(const std::string& bytes) { pty_.Write(bytes); }

private:
    MemoryProfile profile_;
    PtyPair pty_;
};

// A TCP connection to a listener on 127.0.0.1; the test writes on the
// accepted end itself, so no peer thread is needed.
class LoopbackTcpLine {
public:
    static constexpr int64_t kSilenceMs = 4000;

    ~LoopbackTcpLine() {
        if (far_ >= 0) ::close(far_);
    }
    std::unique_ptr<ComStream> Open(Clock& clock) {
        auto port = std::make_unique<TCPPort>(peer_.Address(), peer_.Port(), clock);
        // The connection waits in the listener's queue once connected.
        if (port->IsEnabled()) far_ = ::accept4(peer_.ListenFd(), nullptr, nullptr, SOCK_CLOEXEC);
        return port;
    }
    void Send(const std::string& bytes) { WriteAll(far_, bytes); }

private:
    LoopbackPeer peer_;
    int far_ = -1;
};

// Both ends hand written bytes on asynchronously; the pause lets everything
// sent be readable before the stream is asked, however loaded the machine.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

template <typename Line>
class ComStreamRead : public ::testing::Test {};

using Lines = ::testing::Types<PtySerialLine, LoopbackTcpLine>;

class LineNames {
public:
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, PtySerialLine> ? "Serial" : "Tcp";
    }
};

TYPED_TEST_SUITE(ComStreamRead, Lines, LineNames);

TYPED_TEST(ComStreamRead, ByTerminatorAndByCount) {
    const struct {
        const char* name;
        std::string input;
        std::size_t maximum;
        int terminator;
        std::size_t result;
        int status;
        std::string delivered;
    } cases[] = {
        {"terminator found", std::string("\x01\n", 2), 4, '\n', 2, kCommOk, std::string("\x01\n", 2)},
        {"no terminator within the maximum", "\x01\x02\x03\x04", 4, '\n', 0, kCommProtocolError, ""},
        {"terminator on the last byte", "abc\n", 4, '\n', 4, kCommOk, "abc\n"},
        {"terminator byte 0", std::string("x\0", 2), 8, 0, 2, kCommOk, std::string("x\0", 2)},
        {"count", "ab", 2, kNoTerminator, 2, kCommOk, "ab"},
        {"count, more waiting", "abcd", 3, kNoTerminator, 3, kCommOk, "abc"},
        {"silence", "", 4, '\n', 0, kCommTimeout, ""},
        {"silence after a byte", "a", 4, '\n', 0, kCommTimeout, ""},
        {"count, silence", "", 4, kNoTerminator, 0, kCommTimeout, ""},
    };
    for (const auto& c : cases) {
        TypeParam line;
        FakeClock clock;
        std::unique_ptr<ComStream> port = line.Open(clock);
        ASSERT_TRUE(port->IsEnabled()) << c.name;
        line.Send(c.input);
        Settle();
        char buffer[16] = {};
        EXPECT_EQ(port->Read(buffer, c.maximum, c.terminator), c.result) << c.name;
        EXPECT_EQ(port->GetStatus(), c.status) << c.name;
        EXPECT_EQ(std::string(buffer, c.result), c.delivered) << c.name;
        EXPECT_TRUE(port->IsEnabled()) << c.name;
    }
}

TYPED_TEST(ComStreamRead, SilenceFailsAfterTheReplyTimeOut) {
    TypeParam line;
    FakeClock clock;
    std::unique_ptr<ComStream> port = line.Open(clock);
    ASSERT_TRUE(port->IsEnabled());
    // The protocols wait for a reply as long as the stream says it waits.
    EXPECT_EQ(port->ReplyTimeoutMs(), TypeParam::kSilenceMs);
    Stopwatch real;
    const int64_t start = clock.NowMs();
    char c;
    EXPECT_EQ(port->Read(&c, 1, '\n'), 0u);
    EXPECT_EQ(port->GetStatus(), kCommTimeout);
    EXPECT_GE(clock.NowMs() - start, TypeParam::kSilenceMs);
    EXPECT_LT(clock.NowMs() - start, TypeParam::kSilenceMs + 60);
    EXPECT_LT(real.Ms(), 2000);
}

TYPED_TEST(ComStreamRead, DiscardInputDropsWhatArrivedBefore) {
    const struct {
        const char* name;
        std::size_t readFirst;  // bytes of the late reply already read (the rest buffered)
    } cases[] = {
        {"late reply unread", 0},
        {"late reply partly read", 1},
    };
    for (const auto& c : cases) {
        TypeParam line;
        // The real clock: the new reply is waited for however slowly it comes.
        SystemClock clock;
        std::unique_ptr<ComStream> port = line.Open(clock);
        ASSERT_TRUE(port->IsEnabled()) << c.name;
        line.Send("*01LATE\r\n");
        Settle();
        char buffer[16];
        if (c.readFirst) {
            ASSERT_EQ(port->Read(buffer, c.readFirst, kNoTerminator), c.readFirst) << c.name;
        }
        EXPECT_GT(port->DiscardInput(), 0u) << c.name;
        line.Send("*01NEW\r\n");
        const std::size_t n = port->Read(buffer, sizeof buffer, '\n');
        EXPECT_EQ(std::string(buffer, n), "*01NEW\r\n") << c.name;
    }
}

}  // namespace
