// libFuzzer entry (FERROLYN_FUZZ builds only).
#include <cstddef>
#include <cstdint>

#include "ReplyPasteFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ferrolyn::fuzz::RunOne(data, size);
    return 0;
}
