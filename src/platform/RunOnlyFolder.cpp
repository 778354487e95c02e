#include "platform/RunOnlyFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/PrivateFolder.h"

namespace ferrolyn {

namespace {

const std::string kPrefix = "ferrolyn-run-";
// A run makes its folder and then locks it: a folder this young may be one
// between the two, not one left behind. The age alone (as other private
// folders are judged) would not do: a run's folder may stay unchanged for
// days while the run goes on.
constexpr time_t kSettledSeconds = 60;

bool OwnFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Empties a held folder through its descriptor: nothing is looked up by a
// path that someone could have swapped, no link is followed, and a folder
// inside is entered only when it is this user's.
void EmptyHeld(int folder) {
    ForEachName(folder, [&](const char* name) {
        if (::unlinkat(folder, name, 0) == 0 || errno != EISDIR) return;
        HeldDescriptor inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) return;
        struct stat st {};
        if (::fstat(inner.Get(), &st) != 0 || st.st_uid != ::geteuid()) return;
        EmptyHeld(inner.Get());
        ::unlinkat(folder, name, AT_REMOVEDIR);
    });
}

void RemoveHeldAt(int parent, const std::string& name, int held) {
    EmptyHeld(held);
    RemoveEntryIfHeld(parent, name, held);
}

void SweepLeftBehind(const std::string& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0 || !EndsInTempLetters(name.substr(kPrefix.size())))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid() || ::time(nullptr) - st.st_mtime < kSettledSeconds)
            continue;
        HeldDescriptor held(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (held && OwnFolder(held.Get()) && ::flock(held.Get(), LOCK_EX | LOCK_NB) == 0)
            RemoveHeldAt(dirFd, name, held.Get());
    }
    ::closedir(dir);
}

}  // namespace

RunOnlyFolder MakeRunOnlyFolder(const std::vector<std::string>& bases) {
    for (const std::string& base : bases) {
        if (base.empty() || base[0] != '/') continue;
        SweepLeftBehind(base);
        std::string pattern = base + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) continue;
        HeldDescriptor lock(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Whatever stands at the name now must be the folder just made.
        if (!lock || !OwnFolder(lock.Get()) || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        return {pattern, std::move(lock)};
    }
    return {};
}

void RemoveRunOnlyFolder(RunOnlyFolder& folder) {
    if (folder.path.empty() || !folder.lock) return;
    const std::string::size_type slash = folder.path.rfind('/');
    HeldDescriptor parent(::open(slash == 0 ? "/" : folder.path.substr(0, slash).c_str(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent) RemoveHeldAt(parent.Get(), folder.path.substr(slash + 1), folder.lock.Get());
    folder = {};
}

}  // namespace ferrolyn
