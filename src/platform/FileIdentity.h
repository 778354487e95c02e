#pragma once
// Which file a name stands for, and in which state: enough to tell that
// another program wrote it (same file, new size or time) or put another file
// in its place (new device or inode) since this one last read or wrote it.
#include <cstdint>
#include <optional>
#include <string>

namespace ferrolyn {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    // The modification time to the nanosecond: two writes within one second
    // that leave the size as it was still differ here.
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (links followed, as an open follows
// them); nothing when there is none or it cannot be read.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

}  // namespace ferrolyn
