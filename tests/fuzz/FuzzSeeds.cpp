// Writes each fuzz target's seeds into <folder>/<target>/, the starting
// corpus of a libFuzzer run:
//   fuzz_seeds corpus && fuzz_equation_cfg corpus/equation_cfg
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzTargets.h"

// The single argument is the corpus folder; with any other count the usage goes to stderr and the
// exit code is 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    for (const ferrolyn::fuzz::Target& target : ferrolyn::fuzz::Targets()) {
        const fs::path folder = fs::path(argv[1]) / target.name;
        std::error_code ec;
        // The error_code form reports a folder that cannot be made and exits with 1 instead of
        // throwing; a folder that already exists is no error.
        fs::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
        int n = 0;
        for (const ferrolyn::fuzz::Bytes& seed : target.seeds()) {
            // Seeds are numbered from 1 within each target (seed-1, seed-2, …), and a file already
            // of that name is truncated and rewritten.
            std::ofstream out(folder / ("seed-" + std::to_string(++n)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
            // A failed open or write stops the whole run with 1; files written before it stay.
            if (!out) {
                std::fprintf(stderr, "%s: cannot write\n", folder.c_str());
                return 1;
            }
        }
    }
    return 0;
}
