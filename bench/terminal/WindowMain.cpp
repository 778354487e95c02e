// The same macro (EQ, DV, PV, VT in turn) in a real terminal window, with
// its transcript full and the communication log on:
//  - over loopback TCP against tarnsim, for the window's own time per line
//    (the window's run minus the protocol object alone on the same lines);
//  - over a pseudo-terminal the simulator runs as a 38400 baud line both
//    ways, next to the line time of every byte exchanged (from the
//    simulator's transcript) and a raw client replaying the same frames.
// Run under a display (xvfb-run).
//
//   bench_terminal_window [pty_lines [tcp_lines]]     defaults 5000 and 5000
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "FrameTestApp.h"
#include "MacroLines.h"
#include "document/ui/CFerrolynDoc.h"
#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"
#include "online/ui/CEmulatorView.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "base/CommLog.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "support/BenchClients.h"
#include "support/PacedLine.h"
#include "support/Paired.h"

using namespace ferrolyn;
using Steady = std::chrono::steady_clock;

namespace {

// Returns the first of the document's views that is a terminal view, or null when there is none;
// main treats null as the terminal command having opened no terminal.
CEmulatorView* EmulatorOf(wxDocument& doc) {
    for (wxView* v : doc.GetViewsVector())
        if (auto* e = dynamic_cast<CEmulatorView*>(v)) return e;
    return nullptr;
}

// Plays the macro through the command line, as typed, and runs the event
// loop until it has ended; the seconds it took.
double Play(FrameTestApp& t, CEmulatorView& view, const std::string& path) {
    // The clock starts before the command is typed, so the figure covers the PLAY command and
    // every pump until the macro ends, not only the exchanges.
    const auto t0 = Steady::now();
    // The path goes through the command line as typed text; the trailing newline submits it.
    view.CommandLine()->WriteText(wxString::FromUTF8("PLAY " + path + "\n"));
    // The event loop is pumped at least once, and the loop stops only when neither the session's
    // macro nor the view reports running.
    do t.Pump();
    while (view.Session().MacroRunning() || view.IsRunning());
    return bench::Seconds(Steady::now() - t0);
}

// Fails when any message was recorded, naming the first one, or when the transcript holds fewer
// than 15000 positions, so a run that errored or stayed short is not reported.
void Check(FrameTestApp& t, CEmulatorView& view, const char* what) {
    if (!t.messages.Texts().empty()) throw std::runtime_error(std::string(what) + ": " + t.messages.Texts().front());
    if (view.TranscriptControl()->GetLastPosition() < 15000)
        throw std::runtime_error(std::string(what) + ": the transcript did not fill");
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and max raises that or any negative count to 1,
    // so "abc" runs one line.
    const int ptyLines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int tcpLines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    constexpr int kBaud = 38400;
    try {
        const std::string ip = "127.0.21.101";
        // Blocks until tarnsim prints one start-up line, and throws if it ends before that line.
        bench::Tarnsim tarnsim(ip, {"--scenario", "/dev/null"}, 1);

        FrameTestApp t;
        if (!StartOffline(t)) throw std::runtime_error("start-up");
        auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
        if (!doc) throw std::runtime_error("no document");
        ConfigDocument& data = doc->Session().Document();
        data.StationAddress(1);
        for (int arm = 0; arm < 6; ++arm) data.ArmAddress(arm, arm + 1);
        data.SetIPAddress(0x7F001565u);  // 127.0.21.101
        data.FormatIPAddress();
        if (doc->Connect(false, false) != kLinkOnline) throw std::runtime_error("no connection to " + ip);
        if (!t.Frame().DispatchCommand(ID_EMULATOR)) throw std::runtime_error("no terminal");
        // One pump runs before the document's views are searched for the terminal the command
        // opened.
        t.Pump();
        CEmulatorView* view = EmulatorOf(*doc);
        if (!view) throw std::runtime_error("no terminal");
        // The log opens after the connection is made, so both timed macro runs are logged but the
        // connection set-up is not.
        CommLog::Instance().Open(t.root + "/ferrolyn4.log");

        // Over TCP: the window against the protocol object alone.
        {
            const bench::MacroFile macro("terminal-window", tcpLines, 1);
            const double window = Play(t, *view, macro.path.string());
            Check(t, *view, "tcp");
            // The protocol object alone is timed on the same lines; a line whose Send fails is not
            // read back.
            std::shared_ptr<TarnProtocol> protocol = doc->Session().Link().HoldProtocol();
            const auto t1 = Steady::now();
            for (int i = 0; i < tcpLines; ++i) {
                std::string reply;
                if (protocol->Send(bench::MacroLine(i))) protocol->Receive(reply);
            }
            const double exchange = bench::Seconds(Steady::now() - t1);
            // The held protocol is released before the raw client opens its own connection to
            // tarnsim.
            protocol.reset();
            // The raw client connects on port 7734 and waits for each reply's LF before sending
            // the next frame.
            bench::RawClient raw(ip);
            const auto t2 = Steady::now();
            for (const auto& frame : macro.frames) raw.Exchange(frame);
            const double rawTime = bench::Seconds(Steady::now() - t2);
            std::printf("terminal window, macro over loopback TCP (%d lines, transcript full, log on)\n", tcpLines);
            std::printf("  window    : %8.3f s  protocol object alone %8.3f s  raw client %8.3f s  window/raw %.3f\n",
                        window, exchange, rawTime, window / rawTime);
            // Own time is window minus protocol-alone time, floored at zero, per line: 6.0 s and
            // 4.0 s over 5000 lines gives 0.4 ms.
            std::printf("  own time per line: %.4f ms  (target <= 1 ms)\n",
                        std::max(0.0, window - exchange) * 1000.0 / tcpLines);
            std::fflush(stdout);
        }

        // Over the paced pseudo-terminal.
        MemoryProfile ports;
        // The simulator serves only the pseudo-terminal, paced at kBaud, and maps it to COM9 of
        // this in-memory profile, which PacedLineProtocol then opens.
        const auto paced = bench::StartPacedLine("127.0.21.102", kBaud, ports);
        sim::Simulator& simulator = *paced;
        // The TCP link is dropped before the serial protocol is put in its slot, then the document
        // connects again over the pseudo-terminal.
        doc->Disconnect();
        data.SetProtocolSlot(bench::PacedLineProtocol(ports, t.Frame().Context().GetClock()));
        if (doc->Connect(false, false) != kLinkOnline) throw std::runtime_error("no connection over the pseudo-terminal");
        t.Pump();

        const bench::MacroFile macro("terminal-window-pty", ptyLines, 1);
        // The transcript is cleared so that the byte counts and replayed frames cover only this
        // macro run.
        simulator.Controller().ClearTranscript();
        const double window = Play(t, *view, macro.path.string());
        Check(t, *view, "pty");
        const auto transcript = simulator.Controller().Transcript();
        const bench::LineBytes bytes = bench::Count(transcript);
        // Wire time counts 10 bits a byte at 38400 baud: 384000 bytes in all gives 100 s.
        const double wire = bench::WireSeconds(bytes, kBaud);
        const auto frames = bench::WrittenFrames(transcript);

        // The transcript is cleared again and the document disconnected before the raw client
        // opens the pseudo-terminal device.
        simulator.Controller().ClearTranscript();
        doc->Disconnect();
        auto raw = bench::RawClient::OverDevice(simulator.PtyPath());
        const auto t1 = Steady::now();
        // Frames the simulator left unanswered are written without waiting for a reply, as in the
        // window's run.
        for (const auto& [frame, answered] : frames) raw->Exchange(frame, answered);
        const double rawTime = bench::Seconds(Steady::now() - t1);
        raw.reset();

        std::printf("terminal window, macro over a pseudo-terminal run as a %d baud line both ways (%d lines)\n",
                    kBaud, ptyLines);
        std::printf("  exchanged : %zu frames, %zu bytes to the controller, %zu bytes back\n", bytes.frames,
                    bytes.in, bytes.out);
        std::printf("  wire time : %8.3f s  (every byte exchanged, one direction after the other)\n", wire);
        std::printf("  window    : %8.3f s  ratio %.3f  (target <= 1.1)\n", window, window / wire);
        std::printf("  raw client: %8.3f s  raw/wire %.3f  (same frames, same line)\n", rawTime, rawTime / wire);
        std::printf("  window/raw: %.3f\n", window / rawTime);
        // The window is compared with the wire time against a 1.1 target and with the raw client
        // with no target (0); the headline ratio is window over raw.
        bench::Row("terminal window, paced pty, to the wire time", bench::Fixed(window, "s"), bench::Fixed(wire, "s"),
                   window / wire, 1.1);
        bench::Row("terminal window, paced pty, to the raw client", bench::Fixed(window, "s"),
                   bench::Fixed(rawTime, "s"), window / rawTime, 0);
        bench::PrintRatio(window / rawTime);
        std::fflush(stdout);
        // The log is closed and the app stopped only when every step succeeded; any exception
        // skips both, and main returns 1 after printing it.
        CommLog::Instance().Close();
        t.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
