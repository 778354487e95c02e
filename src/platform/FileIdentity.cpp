/*
 * Describes the file a path leads to. The path is resolved with every link followed into a held
 * folder and a final name, and that entry is stat'ed relative to the folder. A "-wal" entry beside
 * it adds the log fields. An empty path, or one that cannot be resolved or stat'ed, yields
 * nothing.
 */
#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/PathRules.h"

namespace ferrolyn {

namespace {

// Gives one count of nanoseconds for the log's times: 3 s and 250 ns give 3000000250.
int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
    HeldName at;
    std::string error;
    struct stat st {};
    if (path.empty() || !ResolveHeld(path, true, at, error) ||
        ::fstatat(at.folder.Fd(), at.name.c_str(), &st, 0) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<int64_t>(st.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    struct stat log {};
    // A missing log leaves the log fields at zero. An entry with that name that is a link is
    // described itself, not what it leads to.
    if (::fstatat(at.folder.Fd(), (at.name + "-wal").c_str(), &log, AT_SYMLINK_NOFOLLOW) == 0) {
        identity.logInode = static_cast<uint64_t>(log.st_ino);
        identity.logSize = static_cast<int64_t>(log.st_size);
        identity.logModifiedNanoseconds = Nanoseconds(log.st_mtim);
        identity.logChangedNanoseconds = Nanoseconds(log.st_ctim);
    }
    return identity;
}

}  // namespace ferrolyn
