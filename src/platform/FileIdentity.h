#pragma once
// Which file a name stands for, and in which state: enough to tell that
// another program wrote it (same file, new size or time) or put another file
// in its place (new device or inode) since this one last read or wrote it.
// A database's write-ahead log beside it is part of its state: a program
// that commits to a file in WAL mode changes only the log until a
// checkpoint, and what it committed there is the file's content all the same.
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
    // The status-change time, which no program can set back: a rewrite
    // that put the size and the modification time back still moves it.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    // The write-ahead log beside the file ("NAME-wal"): which file, its size
    // and its times; all zero when there is none.
    uint64_t logInode = 0;
    int64_t logSize = 0;
    int64_t logModifiedNanoseconds = 0;
    int64_t logChangedNanoseconds = 0;

    bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (links followed, as an open follows
// them; the log is looked for beside the file the links lead to); nothing
// when there is none or it cannot be read.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

}  // namespace ferrolyn
