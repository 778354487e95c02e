#pragma once
// Whole-file reads and replacing writes for the equation files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrolyn {

// Far above any legal set; stops a wrong file from being read into memory.
constexpr std::size_t kMaxEquationFileBytes = 16u << 20;

// Reads the file at its size. False with the reason when it cannot be read
// or is larger than maxBytes.
bool ReadFileWhole(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, std::string* error);
// Writes beside the target, flushes, and renames over it; on any failure the
// target is untouched and no other file is left.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace ferrolyn
