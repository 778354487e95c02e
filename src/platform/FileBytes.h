#pragma once
// Reads a whole file of bounded size: the controller's files and the
// program's own binary files are read at their size, never into a fixed
// buffer, and never beyond a limit that no legal file reaches. Only regular
// files are read, and opening one never waits: a FIFO or a device named like
// a document would otherwise hold the program in open() or read() for good.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrolyn {

enum class FileRead { kOk, kCannotOpen, kNotRegular, kTooLarge, kReadError };

// The file's bytes into out; out is left empty unless kOk. A file larger
// than maxBytes is refused without reading it. reason gets "<path>: <why>".
FileRead ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                       std::string* reason = nullptr);

// The first maxBytes of the file at most, for formats whose reader ignores
// what follows its last record. A larger file is not an error.
FileRead ReadFileHead(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                      std::string* reason = nullptr);

// Whether path can be handed to a reader that opens it itself (the database
// library): a regular file that can be opened for reading. The check opens
// it without waiting.
FileRead CheckRegularFile(const std::string& path, std::string* reason = nullptr);

}  // namespace ferrolyn
