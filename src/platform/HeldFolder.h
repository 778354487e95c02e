#pragma once
// A folder reached once and then held open: every later step names files
// relative to the descriptor (openat, renameat, unlinkat), so a folder that
// is renamed away, or replaced by a link, after it was reached changes
// nothing. A library that only takes a name (SQLite) is given one that
// resolves through the descriptor: "/proc/self/fd/N/name".
#include <string>

#include "platform/Descriptor.h"

namespace ferrolyn {

class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldDescriptor fd, std::string shown) : fd_(std::move(fd)), shown_(std::move(shown)) {}
    HeldFolder(HeldFolder&&) = default;
    HeldFolder& operator=(HeldFolder&&) = default;

    // Opens the folder at path (links followed: for folders the user named
    // or the environment gave). False with errno.
    bool Open(const std::string& path);
    // Another descriptor of the same folder.
    HeldFolder Dup() const;
    bool Held() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.Get(); }
    void Release() {
        fd_.Close();
        shown_.clear();
    }
    // The folder's path as it was reached, for messages only.
    const std::string& Shown() const { return shown_; }
    std::string ShownFile(const std::string& name) const;
    // A name that resolves through the held descriptor, for a library that
    // opens files by name.
    std::string Through(const std::string& name) const;
    // Flushes the folder's entries to disk (best effort).
    void Sync() const;

private:
    HeldDescriptor fd_;
    std::string shown_;
};

}  // namespace ferrolyn
