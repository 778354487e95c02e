// Push All and Pull All of the full template against tarnsim: over loopback
// TCP next to a minimal raw client that sends the same frames to the same
// simulator, and Push All over a pseudo-terminal that the simulator runs as
// a 38400 baud line in both directions, next to the line time of every byte
// exchanged (from the simulator's transcript) and a raw client sending the
// same frames over the same line.
//
//   bench_push_pull [rounds [tcp|pty [dirs]]]
//     rounds: default 3; over TCP an untimed pass records the frames, then
//             each round runs Push All and Pull All twice each, mirrored
//             with two runs of the raw client (tool, raw, raw, tool; every
//             other round raw first), and the median of the rounds' ratios
//             is printed (a paced Push All takes minutes: it runs once)
//     dirs:   push only the first dirs directories over the pseudo-terminal
//             (default: all), with the same steps around them as Push All
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/DocumentLink.h"
#include "document/DocumentServices.h"
#include "document/DocumentTransferHost.h"
#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "platform/Profile.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"
#include "base/Progress.h"
#include "sim/Simulator.h"
#include "support/BenchClients.h"
#include "support/PacedLine.h"
#include "support/Paired.h"
#include "support/Pinning.h"

using namespace ferrolyn;
using Steady = std::chrono::steady_clock;
using bench::Count;
using bench::Frame;
using bench::LineBytes;
using bench::RawClient;
using bench::Seconds;
using bench::Tarnsim;

namespace {

const std::string kTemplate = std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";

// The document's own host, keeping the frames it writes when asked.
class RecordingHost : public DocumentTransferHost {
public:
    using DocumentTransferHost::DocumentTransferHost;
    bool record = false;
    std::vector<std::string> frames;

    int Exchange(std::string_view command, std::string& reply) override {
        const int status = DocumentTransferHost::Exchange(command, reply);
        if (record)
            if (TarnProtocol* p = Document().GetProtocol()) frames.push_back(p->LastFrame());
        return status;
    }
};

// The progress window's part without a window: numbers only, texts dropped
// (the recording one keeps every text, which a window does not).
class QuietProgress : public IProgress {
public:
    void SetRange(int lower, int upper) override { lower_ = lower; upper_ = upper; }
    void SetPos(int pos) override { pos_ = pos; }
    void OffsetPos(int delta) override { pos_ += delta; }
    void SetStep(int step) override { step_ = step; }
    void StepIt() override { pos_ += step_; }
    void SetText(const std::string&) override {}
    void PumpMessages() override {}
    bool IsCancelled() override { return false; }
    int GetUpper() const override { return upper_; }
    int GetPos() const override { return pos_; }

private:
    int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 1;
};

struct Linked {
    // Real time and no window, as the link's waits take it here.
    SystemClock clock;
    ConfigDocument doc;
    std::unique_ptr<DocumentLink> link;
    std::unique_ptr<RecordingHost> host;
};

std::unique_ptr<Linked> OpenLinked(const Dictionary& dictionary, const std::string& ip,
                                   std::shared_ptr<TarnProtocol> protocol = nullptr, int framing = 0) {
    auto l = std::make_unique<Linked>();
    DocumentServices services;
    services.dictionary = &dictionary;
    services.templatePath = kTemplate;
    if (!NewConfigDocument(l->doc, services)) throw std::runtime_error("template");
    l->doc.PortIndex(0);
    l->doc.ProtocolType(framing);
    in_addr a{};
    ::inet_pton(AF_INET, ip.c_str(), &a);
    l->doc.SetIPAddress(ntohl(a.s_addr));
    l->doc.FormatIPAddress();
    if (protocol) l->doc.SetProtocolSlot(std::move(protocol));
    l->link = std::make_unique<DocumentLink>(l->doc, l->clock);
    l->host = std::make_unique<RecordingHost>(*l->link, &dictionary);
    l->host->createProgress = [](const std::string&) { return std::make_unique<QuietProgress>(); };
    if (l->link->Connect(false, false) != kLinkOnline) throw std::runtime_error("connect " + ip);
    return l;
}

// The link-level frames around the values: the handshake, the online check
// and (for a push) the two logouts and the reconnect.
std::vector<std::string> Around(const ConfigDocument& doc, bool push, std::vector<std::string> values) {
    const int framing = doc.GetProtocolType();
    std::vector<std::string> frames{Frame(doc.GetStationAddress(), "HI", framing)};
    if (push) frames.push_back(Frame(doc.GetStationAddress(), "DV comm_config com_lnk_prog", framing));
    for (int arm = 0; arm < doc.GetArmCount(); ++arm) frames.push_back(Frame(doc.GetArmAddress(arm), "HI", framing));
    frames.insert(frames.end(), values.begin(), values.end());
    if (push) {
        for (int i = 0; i < 2; ++i) {
            frames.push_back(Frame(doc.GetStationAddress(), "LO", framing));
            frames.push_back(Frame(doc.GetStationAddress(), "DV system_config flow_rate_units", framing));
        }
        frames.push_back(Frame(doc.GetStationAddress(), "HI", framing));
    }
    return frames;
}

// Push All limited to the first `count` directories, through the same steps
// as OnDumpAll: the link check, the online check, the directories, the
// verifying logout, the second logout and the reconnect.
bool DumpFirstDirectories(TransferAllHost& host, size_t count) {
    if (!host.EnsureOnline(false)) return false;
    host.ClearErrorLog();
    if (!host.RunOnlineCheck(true)) return false;
    ConfigDocument& doc = host.Document();
    std::unique_ptr<IProgress> progress = host.CreateProgress("Writing");
    progress->SetRange(0, doc.GetTotalParamCount());
    progress->SetStep(1);
    for (size_t i = 0; i < count && i < doc.Directories().size(); ++i)
        if (PushDirectory(host, *doc.Directories()[i], progress.get()) == 0) return false;
    host.Logout();
    host.Logout();
    host.UpdateAllViews();
    doc.Modify(true);
    host.Connect(false, false);
    return true;
}

struct Figures {
    bench::Paired times;
    size_t frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    RecordingErrorLog errorLog;
    SetErrorLogSink(&errorLog);

    Dictionary dictionary;
    {
        CDbSQLite db;
        if (!db.OpenReadOnly(kTemplate)) {
            std::fprintf(stderr, "no template at %s\n", kTemplate.c_str());
            return 1;
        }
        dictionary.BuildTableMaps(db);
    }

    double headline = 0;
    if (only != "pty") try {
        const std::string ip = "127.0.0.70";
        const bench::Ends ends = bench::PickEnds();
        const bench::ThreadPin pin(ends.client);
        Tarnsim sim(ip, {"--template", kTemplate}, 1, ends.peer);
        for (int framing : {0, 1}) {
            const char* framingName = framing ? "minicomputer" : "terminal";
            auto linked = OpenLinked(dictionary, ip, nullptr, framing);
            Figures push, pull;
            // Recorded in an untimed pass, sent by the raw client in every round.
            std::vector<std::string> pushFrames, pullFrames;

            RecordingHost& host = *linked->host;
            const auto runTool = [&](bool isPush) {
                const auto t0 = Steady::now();
                if (isPush) OnDumpAll(host); else OnReadAll(host);
                return Seconds(Steady::now() - t0);
            };
            const auto runRaw = [&](const std::vector<std::string>& frames) {
                RawClient raw(ip, framing == 1);
                const auto t1 = Steady::now();
                for (const auto& frame : frames) raw.Exchange(frame);
                return Seconds(Steady::now() - t1);
            };
            const auto logClean = [&] {
                if (errorLog.Lines().empty()) return true;
                std::fprintf(stderr, "error log: %s\n", errorLog.Lines().front().second.c_str());
                return false;
            };
            // An untimed pass records the frames the raw client sends (keeping
            // them costs the tool a copy a frame, which the raw client would
            // not pay) and warms the simulator and both clients alike.
            for (const bool isPush : {true, false}) {
                host.record = true;
                host.frames.clear();
                runTool(isPush);
                host.record = false;
                if (!logClean()) return 1;
                (isPush ? pushFrames : pullFrames) = Around(linked->doc, isPush, host.frames);
                runRaw(isPush ? pushFrames : pullFrames);
            }
            for (int round = 0; round < rounds; ++round) {
                for (const bool isPush : {true, false}) {
                    Figures& f = isPush ? push : pull;
                    const std::vector<std::string>& frames = isPush ? pushFrames : pullFrames;
                    // Each round runs the two sides in mirrored order (tool,
                    // raw, raw, tool; every other round raw first), so a
                    // load that rises or falls over the round costs both
                    // sides alike; its figure is each side's mean.
                    const bool rawFirst = round % 2 == 1;
                    double tool = 0, rawTime = 0;
                    for (int turn = 0; turn < 4; ++turn) {
                        const bool toolTurn = (turn == 0 || turn == 3) != rawFirst;
                        if (toolTurn) {
                            tool += runTool(isPush);
                            if (!logClean()) return 1;
                        } else {
                            rawTime += runRaw(frames);
                        }
                    }
                    f.times.Add(tool / 2, rawTime / 2);
                    f.frames = frames.size();
                }
            }
            std::printf("loopback TCP, %s framing, full template, %d rounds of two runs a side in mirrored order"
                        " (medians of the rounds)\n",
                        framingName, rounds);
            for (const auto& [work, f] : {std::pair<const char*, const Figures&>{"Push All", push}, {"Pull All", pull}}) {
                std::printf("  %s : %8.3f s  raw client %8.3f s  (%zu frames)  ratio %.3f  (target <= 1.1)\n", work,
                            f.times.Tool(), f.times.Baseline(), f.frames, f.times.Ratio());
                std::printf("    rounds (tool / raw client, s, mean of two runs):");
                for (size_t i = 0; i < f.times.tool.size(); ++i)
                    std::printf(" %.3f/%.3f", f.times.tool[i], f.times.baseline[i]);
                std::printf("\n");
                bench::Row(std::string(work) + ", " + framingName, bench::Fixed(f.times.Tool(), "s"),
                           bench::Fixed(f.times.Baseline(), "s"), f.times.Ratio(), 1.1);
            }
            headline = std::max({headline, push.times.Ratio(), pull.times.Ratio()});
        }
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tcp: %s\n", e.what());
        return 1;
    }

    if (only != "tcp") try {
        const size_t dirs = argc > 3 ? static_cast<size_t>(std::max(0, std::atoi(argv[3]))) : 0;
        constexpr int kBaud = 38400;
        MemoryProfile ports;
        SystemClock lineClock;
        const auto paced = bench::StartPacedLine("127.0.0.71", kBaud, ports, kTemplate);
        sim::Simulator& simulator = *paced;
        auto protocol = bench::PacedLineProtocol(ports, lineClock);
        auto linked = OpenLinked(dictionary, "127.0.0.71", protocol);
        RecordingHost& host = *linked->host;
        const size_t total = linked->doc.Directories().size();
        const bool all = dirs == 0 || dirs >= total;

        simulator.Controller().ClearTranscript();
        const auto t0 = Steady::now();
        if (all) OnDumpAll(host); else DumpFirstDirectories(host, dirs);
        const double tool = Seconds(Steady::now() - t0);
        if (!errorLog.Lines().empty()) {
            std::fprintf(stderr, "error log: %s\n", errorLog.Lines().front().second.c_str());
            return 1;
        }
        const auto transcript = simulator.Controller().Transcript();
        const LineBytes toolBytes = Count(transcript);
        linked->link->Disconnect();

        // The raw client writes every frame the tool wrote, as it wrote it,
        // and reads through the reply's LF where the simulator answered.
        const auto frames = bench::WrittenFrames(transcript);
        simulator.Controller().ClearTranscript();
        auto raw = RawClient::OverDevice(simulator.PtyPath());
        const auto t1 = Steady::now();
        for (const auto& [frame, answered] : frames) raw->Exchange(frame, answered);
        const double rawTime = Seconds(Steady::now() - t1);
        const LineBytes rawBytes = Count(simulator.Controller().Transcript());

        const double wire = bench::WireSeconds(toolBytes, kBaud);
        std::printf("pseudo-terminal run as a %d baud line both ways (10 bits a byte), Push All of %s\n", kBaud,
                    all ? "the full template" : ("the first " + std::to_string(dirs) + " of " +
                                                 std::to_string(total) + " directories of the template").c_str());
        std::printf("  exchanged : %zu frames, %zu bytes to the controller, %zu bytes back\n", toolBytes.frames,
                    toolBytes.in, toolBytes.out);
        std::printf("  wire time : %8.3f s  (every byte exchanged, one direction after the other)\n", wire);
        std::printf("  Push All  : %8.3f s  tool/wire %.3f\n", tool, tool / wire);
        std::printf("  raw client: %8.3f s  raw/wire  %.3f  (same frames, same line%s)\n", rawTime, rawTime / wire,
                    rawBytes.in + rawBytes.out == toolBytes.in + toolBytes.out ? ", same bytes" : ", other byte count");
        std::printf("  tool/raw  : %.3f\n", tool / rawTime);
        if (only == "pty") headline = tool / rawTime;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pty: %s\n", e.what());
        return 1;
    }
    SetErrorLogSink(nullptr);
    bench::PrintRatio(headline);
    return 0;
}
