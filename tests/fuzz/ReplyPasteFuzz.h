#pragma once
// One fuzz input run through the decoders of untrusted bytes: the two reply
// framings (Receive and the reply matching of Transact) and the clipboard
// block with its paste onto a template document. The unit test drives it
// with seeded inputs; the libFuzzer build (FERROLYN_FUZZ) with its own.
#include <cstddef>
#include <cstdint>

namespace ferrolyn::fuzz {

void RunOne(const uint8_t* data, size_t size);

}  // namespace ferrolyn::fuzz
