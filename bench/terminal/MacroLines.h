#pragma once
// The terminal benchmarks' macro: EQ, DV, PV, VT in turn, one per line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/BenchClients.h"

namespace bench {

inline const char* const kMacroLines[] = {"EQ", "DV system_config flow_rate_units", "PV CF 001", "VT R P1"};

inline const char* MacroLine(int i) { return kMacroLines[i % 4]; }

// Writes `count` lines to a temporary macro file (removed with the object);
// frames holds what a raw client sends for them at `address`.
struct MacroFile {
    MacroFile(const std::string& tag, int count, int address) {
        path = std::filesystem::temp_directory_path() /
               ("bench-" + tag + "-" + std::to_string(::getpid()) + ".MAC");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            out << MacroLine(i) << "\r\n";
            frames.push_back(Frame(address, MacroLine(i)));
        }
    }
    ~MacroFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    MacroFile(const MacroFile&) = delete;
    MacroFile& operator=(const MacroFile&) = delete;

    std::filesystem::path path;
    std::vector<std::string> frames;
};

}  // namespace bench
