#pragma once
// SHA-256, fed in pieces: what tells one version of a file from another
// whatever its size and time say.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrolyn {

class Sha256 {
public:
    Sha256();
    void Add(const void* data, size_t size);
    // The digest as 64 lower-case hex digits; the object is spent after it.
    std::string Hex();

private:
    void Block(const uint8_t* block);

    uint32_t h_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t total_ = 0;
};

std::string Sha256Hex(const void* data, size_t size);

// The digest of everything the descriptor's file holds (read with pread,
// from its start); empty when it cannot be read.
std::string Sha256OfFile(int fd);

}  // namespace ferrolyn
