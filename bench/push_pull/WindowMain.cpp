// Push All and Pull All of the full template as a user meets them: through
// the configuration document in the running program, with the real progress
// window, against the simulated controller over loopback TCP; once with the
// communication log off and once with it on. Each run is paired with a raw
// client sending the same frames (from the simulator's transcript) to the
// same simulator, in turn, and the figure is the median of the pairs'
// ratios. Before each run the online-check box ("Checking Online
// Connection...") ends itself a second after it opened, which no raw client
// waits for; each figure is also given without those waits. Run under a
// display (xvfb-run), on a free loopback address.
//
//   bench_push_pull_window [pairs, default 3]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "base/CommLog.h"
#include "base/ErrorLog.h"
#include "sim/Simulator.h"
#include "support/BenchClients.h"
#include "support/Paired.h"

using namespace ferrolyn;

namespace {

// The frames the tool wrote over TCP, in order.
std::vector<std::string> WrittenTcpFrames(const std::vector<sim::TranscriptEntry>& transcript) {
    std::vector<std::string> frames;
    for (const auto& e : transcript)
        if (e.link == sim::LinkKind::Tcp && e.dir == sim::Direction::In && e.framing != sim::Framing::None)
            frames.push_back(e.bytes);
    return frames;
}

// The pauses of a run of 200 ms or more: the online-check box waits 250 ms
// before it probes and ends itself a second after it opened, whatever the
// line's speed; a transfer itself never pauses that long on loopback.
double BoxPausesSeconds(const std::vector<sim::TranscriptEntry>& transcript) {
    int64_t total = 0;
    for (size_t i = 1; i < transcript.size(); ++i) {
        const int64_t gap = transcript[i].timeMs - transcript[i - 1].timeMs;
        if (gap >= 200) total += gap;
    }
    return total / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    try {
        const std::string ip = "127.0.17.101";
        sim::SimulatorOptions options;
        options.address = ip;
        options.templatePath = std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
        sim::Simulator simulator(options);
        simulator.Controller().SetTranscriptLimit(0);
        simulator.Start();

        FrameTestApp t;
        if (!StartOffline(t)) throw std::runtime_error("start-up");
        RecordingErrorLog errorLog;
        ErrorLogSink* frameSink = GetErrorLogSink();
        SetErrorLogSink(&errorLog);
        auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
        if (!doc) throw std::runtime_error("no document");
        // Terminal framing over TCP, the framing the raw client speaks.
        ConfigDocument& data = doc->Session().Document();
        data.PortIndex(0);
        data.ProtocolType(0);
        data.SetIPAddress(0x7F001165u);  // 127.0.17.101
        data.FormatIPAddress();
        if (doc->Connect(false, false) != kLinkOnline) throw std::runtime_error("no connection to " + ip);
        const std::string logPath = t.root + "/ferrolyn4.log";

        std::printf("Push All and Pull All through the configuration window, full template, loopback TCP, "
                    "%d pairs each\n", pairs);
        double worst = 0;
        for (const bool logOn : {false, true}) {
            if (logOn) CommLog::Instance().Open(logPath);
            for (const bool push : {true, false}) {
                std::vector<std::string> frames;
                std::vector<double> pauses;
                const auto toolPass = [&] {
                    simulator.Controller().ClearTranscript();
                    const double s = bench::TimeSeconds([&] {
                        if (push) doc->OnDumpAll(); else doc->OnReadAll();
                    });
                    t.Pump();
                    if (!errorLog.Lines().empty()) throw std::runtime_error("error log: " + errorLog.Lines().front().second);
                    if (!t.messages.Texts().empty()) throw std::runtime_error("message: " + t.messages.Texts().front());
                    if (doc->GetLinkState() != kLinkOnline) throw std::runtime_error("the link went down");
                    const auto transcript = simulator.Controller().Transcript();
                    if (frames.empty()) frames = WrittenTcpFrames(transcript);
                    pauses.push_back(BoxPausesSeconds(transcript));
                    return s;
                };
                const auto rawPass = [&] {
                    bench::RawClient raw(ip);
                    return bench::TimeSeconds([&] {
                        for (const auto& frame : frames) raw.Exchange(frame);
                    });
                };
                toolPass();  // warm: the first pass also fixes the frames
                pauses.clear();
                const bench::Paired p = bench::Interleave(pairs, toolPass, rawPass);
                // The same pairs without the box's waits.
                bench::Paired q = p;
                for (size_t i = 0; i < q.tool.size() && i < pauses.size(); ++i) q.tool[i] -= pauses[i];
                const char* work = push ? "Push All" : "Pull All";
                const double target = logOn ? 1.3 : 1.2;
                std::printf("  %s, log %-3s: window %8.3f s  raw client %8.3f s  (%zu frames)  ratio %.3f  (target <= %.1f)\n",
                            work, logOn ? "on" : "off", p.Tool(), p.Baseline(), frames.size(), p.Ratio(), target);
                std::fflush(stdout);
                std::printf("  %s, log %-3s: less the online-check box's waits %8.3f s  ratio %.3f\n", work,
                            logOn ? "on" : "off", q.Tool(), q.Ratio());
                std::fflush(stdout);
                const std::string what = std::string(work) + " through the window, log " + (logOn ? "on" : "off");
                bench::Row(what, bench::Fixed(p.Tool(), "s"), bench::Fixed(p.Baseline(), "s"), p.Ratio(), target);
                bench::Row(what + ", less the check box's waits", bench::Fixed(q.Tool(), "s"),
                           bench::Fixed(q.Baseline(), "s"), q.Ratio(), target);
                worst = std::max(worst, p.Ratio());
            }
            if (logOn) CommLog::Instance().Close();
        }
        doc->Disconnect();
        SetErrorLogSink(frameSink);
        std::error_code ec;
        std::filesystem::remove(logPath, ec);
        t.Stop();
        // The headline: the highest of the four.
        bench::PrintRatio(worst);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
