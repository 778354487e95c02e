#pragma once
// SHA-256 of a byte string as lower-case hex, for golden-file tests that pin
// a file's bytes without storing the file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Sha256.h"

namespace ferrolyn::test {

inline std::string Sha256Hex(const uint8_t* data, size_t size) { return ferrolyn::Sha256Hex(data, size); }

inline std::string Sha256Hex(const std::vector<uint8_t>& bytes) { return Sha256Hex(bytes.data(), bytes.size()); }

}  // namespace ferrolyn::test
