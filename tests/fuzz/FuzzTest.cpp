// The fuzz target under the unit label: seeded inputs for a few seconds,
// shaped like the real thing often enough to reach past the first checks.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "ReplyPasteFuzz.h"
#include "link/MiniProtocol.h"

namespace ferrolyn {
namespace {

std::string Shaped(std::mt19937& rng) {
    static const std::string pieces[] = {"*01", "*42", std::string(1, STX) + "01", "NO03", "OK", "DV ", "XR ",
                                         "meter_config ", "meter_factor ", "01 ", "1.0025", "\r\n", "\r",
                                         std::string(1, ETX), std::string(1, ESC), std::string(1, '\0'), " ",
                                         std::string(300, 'X')};
    std::string out;
    const int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
        if (rng() % 4 == 0)
            out += static_cast<char>(rng() & 0xFF);
        else
            out += pieces[rng() % std::size(pieces)];
    }
    return out;
}

std::string RandomBytes(std::mt19937& rng) {
    // Clipboard-sized blocks too: records of 256 bytes.
    std::string out(rng() % 2 ? rng() % 64 : 256 * (1 + rng() % 4), '\0');
    for (char& c : out) c = static_cast<char>(rng() % 3 == 0 ? 0 : rng() & 0xFF);
    return out;
}

TEST(ReplyPasteFuzz, SeededInputsNeverCrash) {
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0;
    for (unsigned seed : {1u, 29u, 7734u}) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 4000 && std::chrono::steady_clock::now() < stop; ++i, ++runs) {
            const std::string input = i % 2 ? Shaped(rng) : RandomBytes(rng);
            fuzz::RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
    EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace ferrolyn
