#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include "LinkTestSupport.h"
#include "link/TCPPort.h"
#include "platform/Clock.h"
#include "PumpingClock.h"

using namespace ferrolyn;
using namespace ferrolyn::test;

namespace {

// Keeps the connection open until the test says so. Declared before the
// peer, so the peer's thread is joined while the gate still exists; the wait
// is bounded so that a failed assertion ends the test instead of hanging it.
struct Gate {
    std::atomic<bool> open{false};
    void Release() { open = true; }
    void Wait() const {
        for (int i = 0; i < 15000 && !open; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

}  // namespace

// The reads both streams share are in ComStreamReadTest.cpp.

TEST(TCPPort, CountedReadGivesWhatOneReceiveGives) {
    FakeClock clock;
    Gate done;
    LoopbackPeer peer;
    peer.Serve([&](int fd) {
        WriteAll(fd, "ab");
        done.Wait();
    });
    TCPPort port(peer.Address(), peer.Port(), clock);
    ASSERT_TRUE(port.IsEnabled());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all input is in
    char buffer[16] = {};
    EXPECT_EQ(port.Read(buffer, 4, kNoTerminator), 2u);
    EXPECT_EQ(port.GetStatus(), kCommOk);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_TRUE(port.IsEnabled());
    done.Release();
}

TEST(TCPPort, SilentPeerTimesOutAsSet) {
    FakeClock clock;
    Gate done;
    LoopbackPeer peer;
    peer.Serve([&](int) { done.Wait(); });
    TCPPort port(peer.Address(), peer.Port(), clock);
    ASSERT_TRUE(port.IsEnabled());
    Stopwatch real;
    port.SetReceiveTimeout(6);
    const int64_t start = clock.NowMs();
    char b;
    EXPECT_EQ(port.Read(&b, 1, '\n'), 0u);
    EXPECT_EQ(port.GetStatus(), kCommTimeout);
    EXPECT_GE(clock.NowMs() - start, 7000);
    EXPECT_LT(clock.NowMs() - start, 7000 + 60);
    EXPECT_LT(real.Ms(), 3000);
    done.Release();
}

TEST(TCPPort, EachByteHasItsOwnDeadline) {
    SystemClock clock;
    LoopbackPeer peer;
    peer.Serve([&](int fd) {
        for (char c : std::string("ab\n")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            WriteAll(fd, std::string(1, c));
        }
        ReadSome(fd, 1, 3000);
    });
    TCPPort port(peer.Address(), peer.Port(), clock);
    ASSERT_TRUE(port.IsEnabled());
    port.SetReceiveTimeout(0);  // one second per byte; the reply takes longer
    char buffer[8];
    Stopwatch real;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, '\n'), 3u);
    EXPECT_GE(real.Ms(), 1200);
    port.Write("x");
}

TEST(TCPPort, NothingListeningGivesStatus1) {
    FakeClock clock;
    unsigned closedPort;
    {
        LoopbackPeer gone;
        closedPort = gone.Port();
    }
    TCPPort port("127.0.0.1", closedPort, clock);
    EXPECT_FALSE(port.IsEnabled());
    EXPECT_EQ(port.GetStatus(), kCommNotOpen);
    EXPECT_EQ(port.Describe(1), "Comm Not Enabled");
    EXPECT_FALSE(port.Write("*01HI\r\n"));
    char b;
    EXPECT_EQ(port.Read(&b, 1, '\n'), 0u);
    EXPECT_EQ(port.GetStatus(), kCommNotOpen);
}

TEST(TCPPort, ConnectGivesUpAfterElevenSeconds) {
    // A listener whose queue is full drops further SYNs: the connect hangs.
    FakeClock clock;
    LoopbackPeer peer("127.0.0.1", 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(peer.Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Stopwatch real;
    const int64_t start = clock.NowMs();
    TCPPort port(peer.Address(), peer.Port(), clock);
    EXPECT_FALSE(port.IsEnabled());
    EXPECT_EQ(port.GetStatus(), kCommNotOpen);
    EXPECT_GE(clock.NowMs() - start, 11000);
    EXPECT_LT(clock.NowMs() - start, 11000 + 60);
    EXPECT_LT(real.Ms(), 5000);
    for (int fd : fillers) ::close(fd);
}

TEST(TCPPort, PeerThatClosesGivesStatus10WithoutSigpipe) {
    enum Next { Write, Read, DrainThenWrite };
    const struct {
        const char* name;
        bool reset;
        Next next;
    } cases[] = {
        {"orderly close, then write", false, Write},
        {"orderly close, then read", false, Read},
        {"orderly close, then drain and write", false, DrainThenWrite},
        {"reset, then write", true, Write},
        {"reset, then read", true, Read},
        {"reset, then drain and write", true, DrainThenWrite},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        LoopbackPeer peer;
        // The peer closes only once the port is open, so that a loaded
        // machine cannot deliver the close while the port is still opening.
        std::promise<void> opened;
        std::shared_future<void> openedSeen = opened.get_future().share();
        peer.Serve([&, openedSeen](int fd) {
            openedSeen.wait();
            if (c.reset) {
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
        });
        TCPPort port(peer.Address(), peer.Port(), clock);
        const bool enabled = port.IsEnabled();
        opened.set_value();
        peer.Join();
        ASSERT_TRUE(enabled) << c.name;
        // The close is done; give a heavily loaded machine time to deliver
        // the FIN or RST to this end before it is looked for.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (c.next == Read) {
            char b;
            EXPECT_EQ(port.Read(&b, 1, '\n'), 0u) << c.name;
        } else {
            if (c.next == DrainThenWrite) port.DiscardInput();
            EXPECT_FALSE(port.Write("*01HI\r\n")) << c.name;
        }
        EXPECT_EQ(port.GetStatus(), kCommDropped) << c.name;
        EXPECT_FALSE(port.IsEnabled()) << c.name;
        EXPECT_EQ(port.Describe(1), "Comm Not Enabled") << c.name;
        EXPECT_FALSE(port.Write("*01HI\r\n")) << c.name;  // still no SIGPIPE
    }
}

TEST(TCPPort, DescribeAndFixedAnswers) {
    // The controller's own port on an address of this test's own.
    Gate done;
    std::unique_ptr<LoopbackPeer> peer;
    try {
        peer = std::make_unique<LoopbackPeer>("127.61.0.5", 4, kControllerTcpPort);
    } catch (const std::exception&) {
        GTEST_SKIP() << "127.61.0.5:7734 is taken";
    }
    peer->Serve([&](int) { done.Wait(); });
    SystemClock clock;
    TCPPort port("127.61.0.5", kControllerTcpPort, clock);
    ASSERT_TRUE(port.IsEnabled());
    EXPECT_EQ(port.Describe(7), "TCP/IP: 127.61.0.5:7734");
    EXPECT_TRUE(port.IsNetwork());
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetPortNumber(), 7734);
    done.Release();
}

TEST(TCPPort, WaitsPumpMessagesAndRefuseNestedCalls) {
    PumpingClock<FakeClock> clock;
    Gate done;
    LoopbackPeer peer;
    peer.Serve([&](int) { done.Wait(); });
    TCPPort port(peer.Address(), peer.Port(), clock);
    ASSERT_TRUE(port.IsEnabled());
    std::size_t nestedResult = 99;
    int nestedStatus = -1;
    clock.OnPump([&] {
        if (clock.Pumps() == 3) {
            char b;
            nestedResult = port.Read(&b, 1, '\n');
            nestedStatus = port.GetStatus();
        }
    });
    char b;
    EXPECT_EQ(port.Read(&b, 1, '\n'), 0u);
    EXPECT_EQ(port.GetStatus(), kCommTimeout);
    EXPECT_GT(clock.Pumps(), 10);
    EXPECT_EQ(nestedResult, 0u);
    EXPECT_EQ(nestedStatus, kCommReceiveError);
    done.Release();
}

TEST(TCPPort, PeerGoneRightAfterAReplyIsFoundByTheNextReadAndAfterAPauseByTheWrite) {
    const struct {
        const char* name;
        bool reset;
        int64_t pauseMs;
    } cases[] = {
        {"orderly close at once", false, 0},
        {"reset at once", true, 0},
        {"orderly close after a pause", false, TCPPort::kFreshReplyMs},
        {"reset after a pause", true, TCPPort::kFreshReplyMs},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        Gate replied;
        Gate replyRead;
        LoopbackPeer peer;
        peer.Serve([&](int fd) {
            ReadThrough(fd, '\n');
            WriteAll(fd, "HI\r\n");
            replied.Release();
            replyRead.Wait();
            if (c.reset) {
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
        });
        TCPPort port(peer.Address(), peer.Port(), clock);
        if (!port.IsEnabled()) replyRead.Release();
        ASSERT_TRUE(port.IsEnabled()) << c.name;
        ASSERT_TRUE(port.Write("*01HI\r\n")) << c.name;
        // The test clock lets a read wait only one real slice: on a loaded
        // machine the peer's thread may not have answered by then.
        replied.Wait();
        char buffer[16];
        const std::size_t got = port.Read(buffer, sizeof buffer, '\n');
        replyRead.Release();
        ASSERT_EQ(got, 4u) << c.name;
        peer.Join();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the FIN or RST is in
        clock.Advance(c.pauseMs);
        if (port.Write("*01HI\r\n")) {
            // Only a peer that answered a moment ago is spared the look.
            EXPECT_EQ(c.pauseMs, 0) << c.name;
            EXPECT_EQ(port.Read(buffer, sizeof buffer, '\n'), 0u) << c.name;
        }
        EXPECT_EQ(port.GetStatus(), kCommDropped) << c.name;
        EXPECT_FALSE(port.IsEnabled()) << c.name;
    }
}
