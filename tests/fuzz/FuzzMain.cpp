// libFuzzer entry of one target (FERROLYN_FUZZ builds): the executable
// fuzz_<name> is built with FERROLYN_FUZZ_TARGET set to the name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ferrolyn::fuzz::Target* target = [] {
        const ferrolyn::fuzz::Target* t = ferrolyn::fuzz::FindTarget(FERROLYN_FUZZ_TARGET);
        if (!t) {
            std::fprintf(stderr, "no fuzz target %s\n", FERROLYN_FUZZ_TARGET);
            std::abort();
        }
        return t;
    }();
    target->run(data, size);
    return 0;
}
