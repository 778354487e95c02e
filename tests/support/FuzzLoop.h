#pragma once
// Damaged copies of a good file for the readers' fuzz loops: every
// truncation, each byte set to 00 and to FF, and seeded random mutations, so
// that the loop runs the same in every build and under the sanitizers.
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace ferrolyn::test {

inline void ForEachDamagedCopy(const std::vector<uint8_t>& good, uint32_t seed, int mutations,
                               const std::function<void(const std::vector<uint8_t>&)>& read) {
    for (size_t n = 0; n < good.size(); ++n) read(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    std::vector<uint8_t> copy = good;
    for (size_t i = 0; i < good.size(); ++i) {
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}}) {
            copy[i] = v;
            read(copy);
        }
        copy[i] = good[i];
    }
    if (good.empty()) return;
    std::mt19937 rng(seed);
    for (int m = 0; m < mutations; ++m) {
        copy = good;
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int c = 0; c < changes; ++c) {
            const size_t at = rng() % copy.size();
            switch (rng() % 4) {
            case 0: copy[at] = static_cast<uint8_t>(rng()); break;
            case 1: copy[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 2: copy.insert(copy.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            default: if (copy.size() > 1) copy.erase(copy.begin() + static_cast<long>(at)); break;
            }
        }
        read(copy);
    }
}

}  // namespace ferrolyn::test
