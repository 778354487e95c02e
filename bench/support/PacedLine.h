#pragma once
// What the benchmarks over the simulator's paced pseudo-terminal share: the
// serial bytes of its transcript, each way, the time those bytes take on the
// line, and the frames a raw client replays over the same line.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"
#include "platform/Profile.h"
#include "sim/Simulator.h"

namespace bench {

// The simulator serving only a pseudo-terminal paced at `baud` both ways,
// keeping its whole transcript, started and mapped to COM9 of `profile`.
inline std::unique_ptr<ferrolyn::sim::Simulator> StartPacedLine(const std::string& address, int baud,
                                                                 ferrolyn::Profile& profile,
                                                                 const std::string& templatePath = {}) {
    ferrolyn::sim::SimulatorOptions options;
    options.address = address;
    options.tcp = false;
    options.pty = true;
    options.serialBaud = baud;
    options.templatePath = templatePath;
    auto simulator = std::make_unique<ferrolyn::sim::Simulator>(options);
    simulator->Controller().SetTranscriptLimit(0);
    simulator->Start();
    profile.WriteString("COM9", "Device", simulator->PtyPath());
    return simulator;
}

// The terminal protocol over COM9 of `profile`, waiting on `clock`.
inline std::shared_ptr<ferrolyn::TarnProtocol> PacedLineProtocol(const ferrolyn::Profile& profile,
                                                                 ferrolyn::Clock& clock) {
    return std::make_shared<ferrolyn::TerminalProtocol>(
        std::make_unique<ferrolyn::SerialPort>(9, nullptr, profile, clock), 0, 1);
}

// The serial bytes of a transcript, each way.
struct LineBytes {
    size_t in = 0, out = 0;
    size_t frames = 0;
};

inline LineBytes Count(const std::vector<ferrolyn::sim::TranscriptEntry>& transcript) {
    LineBytes b;
    for (const auto& e : transcript) {
        if (e.link != ferrolyn::sim::LinkKind::Serial) continue;
        (e.dir == ferrolyn::sim::Direction::In ? b.in : b.out) += e.bytes.size();
        b.frames += e.dir == ferrolyn::sim::Direction::In;
    }
    return b;
}

// Every byte exchanged, one direction after the other, 10 bits a byte.
inline double WireSeconds(const LineBytes& b, int baud) { return double(b.in + b.out) * 10.0 / baud; }

// Every frame the tool wrote, as it wrote it, and whether the simulator
// answered it: what a raw client replays over the same line.
inline std::vector<std::pair<std::string, bool>> WrittenFrames(
    const std::vector<ferrolyn::sim::TranscriptEntry>& transcript) {
    std::vector<std::pair<std::string, bool>> frames;
    for (size_t i = 0; i < transcript.size(); ++i)
        if (transcript[i].link == ferrolyn::sim::LinkKind::Serial && transcript[i].dir == ferrolyn::sim::Direction::In)
            frames.emplace_back(transcript[i].bytes,
                                i + 1 < transcript.size() && transcript[i + 1].dir == ferrolyn::sim::Direction::Out);
    return frames;
}

}  // namespace bench
