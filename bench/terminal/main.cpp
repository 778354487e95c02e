// A 5000-line macro (EQ, DV, PV, VT in turn) played by the terminal's
// session over loopback TCP against tarnsim, next to the raw client sending
// the same frames to the same simulator; and the terminal's own time per
// line (everything but the exchange).
//
//   bench_terminal [rounds [lines]]     default 5 rounds of 5000 lines; medians and the median of the rounds' ratios
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/ConfigSession.h"
#include "link/TarnProtocol.h"
#include "online/EmulatorSession.h"
#include "online/SessionEmulatorHost.h"
#include "base/Messages.h"
#include "base/Progress.h"
#include "support/BenchClients.h"
#include "support/Paired.h"
#include "MacroLines.h"

using namespace ferrolyn;
using Steady = std::chrono::steady_clock;

namespace {

// The window half of the host does nothing: no window, steps run in a loop.
class Host : public SessionEmulatorHost {
public:
    using SessionEmulatorHost::SessionEmulatorHost;
    std::string ChooseMacroFile() override { return {}; }
    std::unique_ptr<IProgress> CreateProgress(const std::string&) override { return std::make_unique<NullProgress>(); }
    void SetStatusText(const std::string&) override {}
    void PostNextStep() override { ++posted; }
    void CloseWindow() override {}
    int posted = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    const std::string ip = "127.0.21.100";
    bench::Tarnsim sim(ip, {"--scenario", "/dev/null"}, 1);

    const bench::MacroFile macroFile("terminal", count, 1);
    const std::filesystem::path& macro = macroFile.path;
    const std::vector<std::string>& frames = macroFile.frames;

    // Real time and no window, as the link's waits take it here.
    SystemClock clock;
    ConfigSession session(nullptr, clock);
    ConfigDocument& doc = session.Document();
    doc.PortIndex(0);
    doc.ProtocolType(0);
    doc.StationAddress(1);
    for (int arm = 0; arm < 6; ++arm) doc.ArmAddress(arm, arm + 1);
    doc.SetIPAddress(0x7F001564u);  // 127.0.21.100
    doc.FormatIPAddress();
    if (session.Link().Connect(false, false) != kLinkOnline) {
        std::fprintf(stderr, "no connection to %s\n", ip.c_str());
        return 1;
    }

    bench::Paired times;
    std::vector<double> exchanges;
    for (int round = 0; round < rounds; ++round) {
        Host host(session);
        EmulatorShared shared;
        EmulatorSession terminal(host, clock, shared);
        const auto t0 = Steady::now();
        terminal.Execute("PLAY " + macro.string());
        while (host.posted > 0) {
            host.posted = 0;
            terminal.ExecuteLine();
        }
        const double toolTime = bench::Seconds(Steady::now() - t0);
        if (terminal.MacroRunning() || !messages.Requests().empty()) {
            std::fprintf(stderr, "the macro did not run through\n");
            return 1;
        }

        // The same frames through the protocol object alone.
        std::shared_ptr<TarnProtocol> protocol = session.Link().HoldProtocol();
        const auto t1 = Steady::now();
        for (int i = 0; i < count; ++i) {
            std::string reply;
            if (protocol->Send(bench::MacroLine(i))) protocol->Receive(reply);
        }
        exchanges.push_back(bench::Seconds(Steady::now() - t1));

        bench::RawClient client(ip);
        const auto t2 = Steady::now();
        for (const auto& frame : frames) client.Exchange(frame);
        const double rawTime = bench::Seconds(Steady::now() - t2);

        times.Add(toolTime, rawTime);
    }
    const double tool = times.Tool(), raw = times.Baseline(), exchange = bench::Paired::Median(exchanges);
    std::printf("terminal macro over TCP (%d lines, %d rounds each paired with the raw client, medians)\n", count, rounds);
    std::printf("  session   : %8.3f s  raw client %8.3f s  ratio %.3f  (target <= 1.2)\n", tool, raw, times.Ratio());
    std::printf("  protocol object alone, same lines: %.3f s  ratio to raw %.3f\n", exchange, exchange / raw);
    std::printf("  own time per line: %.4f ms  (session minus the protocol object alone; target <= 1 ms)\n",
                std::max(0.0, tool - exchange) * 1000.0 / count);
    bench::Row("terminal macro, TCP", bench::Fixed(tool, "s"), bench::Fixed(raw, "s"), times.Ratio(), 1.2);
    bench::PrintRatio(times.Ratio());
    return 0;
}
