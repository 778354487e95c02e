/*
 * Small POSIX helpers for raw descriptors: closing once, testing record locks, writing all bytes
 * despite short writes and EINTR, and copying one file's contents over another's.
 */
#include "platform/Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ferrolyn {

// A path that reopens this same open file through procfs.
std::string HeldDescriptor::OpenPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

// fd_ is set to -1 even when close fails, so a second Close returns true and never closes a reused
// number.
bool HeldDescriptor::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

// F_OFD_GETLK reports a lock that would conflict with a write lock on the range. Locks held
// through this same open file description never conflict, so only other holders count.
bool LockedByAnother(int fd, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    // A lock that cannot be looked at may be held: the callers then leave
    // another program's journal or log alone.
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write that returns zero would loop forever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Uses pread and pwrite at explicit offsets, so neither descriptor's file position moves. The
// output is finally truncated to the bytes copied, which trims old data when it was longer.
bool CopyOver(int in, int out, bool& readFailed, const std::function<void()>& progress) {
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // readFailed tells the caller which side failed; errno holds the cause either way.
            readFailed = true;
            return false;
        }
        if (n == 0) break;
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::pwrite(out, buffer + put, static_cast<size_t>(n - put), at + put);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                readFailed = false;
                if (w == 0) errno = EIO;
                return false;
            }
            put += w;
        }
        at += n;
        if (progress) progress();
    }
    readFailed = false;
    return ::ftruncate(out, at) == 0;
}

}  // namespace ferrolyn
