#pragma once
// Reads a whole file of bounded size: the controller's files and the
// program's own binary files are read at their size, never into a fixed
// buffer, and never beyond a limit that no legal file reaches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrolyn {

enum class FileRead { kOk, kCannotOpen, kTooLarge, kReadError };

// The file's bytes into out; out is left empty unless kOk. reason gets the
// system's text for a failure.
FileRead ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                       std::string* reason = nullptr);

}  // namespace ferrolyn
