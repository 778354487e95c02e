// The fuzz targets under the unit label: fixed seeds and their damaged
// copies for a few seconds each, so that every build (and the sanitizer
// build) runs each reader and its round trip on the same inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "FuzzTargets.h"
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
    // The first paste builds the template document, which under the
    // sanitizers alone can take the seconds the inputs are given.
    const std::uint8_t warm[1] = {0};
    fuzz::RunRepliesPaste(warm, sizeof warm);
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int runs = 0;
    for (unsigned seed : {1u, 29u, 7734u}) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 4000 && std::chrono::steady_clock::now() < stop; ++i, ++runs) {
            const std::string input = i % 2 ? Shaped(rng) : RandomBytes(rng);
            fuzz::RunRepliesPaste(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
    EXPECT_GT(runs, 100);
}

// One damaged copy of a seed: bytes changed, flipped, put in, taken out,
// or the input cut short.
fuzz::Bytes Damaged(const fuzz::Bytes& seed, std::mt19937& rng) {
    fuzz::Bytes b = seed;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !b.empty(); ++e) {
        const std::size_t at = rng() % b.size();
        switch (rng() % 5) {
        case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
        case 1: b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 2: b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
        case 3: b.erase(b.begin() + static_cast<long>(at)); break;
        default: b.resize(at); break;
        }
    }
    return b;
}

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const fuzz::Target& t : fuzz::Targets()) names.push_back(t.name);
    return names;
}

class FuzzTarget : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzTarget, SeedsAndDamagedCopiesRoundTrip) {
    const fuzz::Target* target = fuzz::FindTarget(GetParam());
    ASSERT_NE(target, nullptr);
    fuzz::SetBrokenHandler([](const std::string& message) { ADD_FAILURE() << message; });
    const std::vector<fuzz::Bytes> seeds = target->seeds();
    ASSERT_FALSE(seeds.empty());
    for (const fuzz::Bytes& seed : seeds) target->run(seed.data(), seed.size());
    // The same copies in every run and on every machine.
    std::mt19937 rng(7734);
    for (int i = 0; i < target->unitRuns; ++i) {
        const fuzz::Bytes input = Damaged(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
        target->run(input.data(), input.size());
    }
    fuzz::SetBrokenHandler({});
}

INSTANTIATE_TEST_SUITE_P(Every, FuzzTarget, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace ferrolyn
