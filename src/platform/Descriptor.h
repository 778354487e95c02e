#pragma once
// A file descriptor owned by one object and closed when it goes, and the
// few loops every writer of a descriptor needs.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace ferrolyn {

class HeldDescriptor {
public:
    HeldDescriptor() = default;
    explicit HeldDescriptor(int fd) : fd_(fd) {}
    ~HeldDescriptor() { Close(); }
    HeldDescriptor(HeldDescriptor&& other) noexcept : fd_(other.Release()) {}
    HeldDescriptor& operator=(HeldDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.Release();
        }
        return *this;
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    // False when the close reported an error (a delayed write error).
    bool Close();
    // A name that opens the held file itself, whatever now has its old name:
    // for code that takes a path (the database library, a copy).
    std::string OpenPath() const;

private:
    int fd_ = -1;
};

// Whether another process (or another open file description) holds a lock
// that would conflict with a write lock on the range: SQLite's locks show
// who has a database open. True as well when the locks cannot be looked at.
bool LockedByAnother(int fd, off_t start, off_t length);

// Writes all of data, as often as write() takes part of it. False with errno.
bool WriteAll(int fd, const void* data, size_t size);

// Copies all of in from its start over out from its start, and cuts out to
// that length. errno tells what failed; readFailed says on which side.
// progress, when set, is called after each piece.
bool CopyOver(int in, int out, bool& readFailed, const std::function<void()>& progress = {});

}  // namespace ferrolyn
