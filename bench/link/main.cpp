// Command round trips per second over loopback TCP: the terminal protocol
// (framing, checks, waits in slices) against a minimal raw client, both
// driving the same in-process echoing peer in the same run.
//
//   bench_link [round trips per pass, default 20000] [pairs of passes, default 9]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "support/Paired.h"
#include "support/Pinning.h"

using namespace ferrolyn;

namespace {

// Sends back every byte it receives, on one connection after another.
class EchoPeer {
public:
    explicit EchoPeer(int cpu) : cpu_(cpu) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 4) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            bench::PinThisThread(cpu_);
            Run();
        });
    }
    ~EchoPeer() {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    unsigned Port() const { return port_; }

private:
    void Run() {
        for (;;) {
            const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            char buf[4096];
            for (;;) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                if (::send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            ::close(c);
        }
    }

    int cpu_;
    int listen_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The least a client can do: one send of the frame, receives until LF.
double RawPass(unsigned port, int roundTrips) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    static const char frame[] = "*01HI\r\n";
    char buf[64];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < roundTrips; ++i) {
        ::send(fd, frame, sizeof frame - 1, MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got == 0 || buf[got - 1] != '\n') {
            const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
            if (n <= 0) {
                std::fprintf(stderr, "raw client lost the peer\n");
                std::exit(1);
            }
            got += static_cast<std::size_t>(n);
        }
    }
    const double rate = roundTrips / Seconds(start);
    ::close(fd);
    return rate;
}

double ProtocolPass(unsigned port, int roundTrips) {
    SystemClock clock;
    TerminalProtocol protocol("127.0.0.1", port, 0, 1, clock);
    if (!protocol.IsOpen()) {
        std::fprintf(stderr, "protocol could not connect\n");
        std::exit(1);
    }
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < roundTrips; ++i) {
        if (!protocol.Send("HI") || protocol.Receive(reply) != kCommOk || reply != "HI") {
            std::fprintf(stderr, "protocol round trip failed, status %d\n", protocol.GetStatus());
            std::exit(1);
        }
    }
    return roundTrips / Seconds(start);
}

// Runs the pairs with the client on `client` and the peer on `peer` (-1:
// wherever the scheduler puts them).
bench::Paired Measure(int client, int peer, int roundTrips, int passes) {
    const bench::ThreadPin pin(client);
    EchoPeer echo(peer);
    // Warm both paths, then run them in turn; each pair's ratio is one
    // sample and the median of the samples is the figure.
    RawPass(echo.Port(), roundTrips / 10 + 1);
    ProtocolPass(echo.Port(), roundTrips / 10 + 1);
    return bench::Interleave(
        passes, [&] { return roundTrips / ProtocolPass(echo.Port(), roundTrips); },
        [&] { return roundTrips / RawPass(echo.Port(), roundTrips); });
}

void Report(const char* label, const bench::Paired& p, int roundTrips, const std::string& row, double target) {
    std::printf("  %s\n", label);
    std::printf("    raw client        : %9.0f round trips/s median\n", roundTrips / p.Baseline());
    std::printf("    TerminalProtocol  : %9.0f round trips/s median\n", roundTrips / p.Tool());
    std::printf("    protocol layer cost: %+.1f%% time per round trip (median of paired ratios)\n",
                (p.Ratio() - 1.0) * 100.0);
    bench::Row(row, bench::Fixed(p.Tool() / roundTrips * 1e6, "us"), bench::Fixed(p.Baseline() / roundTrips * 1e6, "us"),
               p.Ratio(), target);
}

}  // namespace

int main(int argc, char** argv) {
    // Many short passes: a pass's speed depends on how the idle processors
    // happen to wake during it, and many pairs give a steady median.
    const int roundTrips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 101;
    std::printf("loopback TCP, terminal framing, %d round trips x %d pairs of passes\n", roundTrips, passes);

    // As a controller is met: the peer answers from elsewhere and the
    // client sleeps until it does.
    const bench::Ends ends = bench::PickEnds();
    const bench::Paired apart = Measure(ends.client, ends.peer, roundTrips, passes);
    Report(ends.Pinned() ? "client and peer each on a processor of its own" : "client and peer where the scheduler puts them",
           apart, roundTrips, "link: command round trip, TCP", 1.10);

    // Both ends on one processor: no processor ever sleeps, so the round
    // trip is nothing but work and the protocol's own share shows at its
    // largest.
    if (ends.Pinned()) {
        const bench::Paired together = Measure(ends.peer, ends.peer, roundTrips, passes);
        Report("client and peer on one processor", together, roundTrips,
               "link: command round trip, TCP, one processor", 0);
    }
    bench::PrintRatio(apart.Ratio());
    return 0;
}
