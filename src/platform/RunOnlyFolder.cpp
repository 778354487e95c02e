#include "platform/RunOnlyFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

void SweepLeftBehind(const std::string& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0 || !EndsInTempLetters(name.substr(kPrefix.size())))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid() || ::time(nullptr) - st.st_mtime < kSettledSeconds)
            continue;
        HeldDescriptor held(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (held && ::flock(held.Get(), LOCK_EX | LOCK_NB) == 0) stale.push_back(base + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& folder : stale) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

}  // namespace

RunOnlyFolder MakeRunOnlyFolder(const std::vector<std::string>& bases) {
    for (const std::string& base : bases) {
        if (base.empty() || base[0] != '/') continue;
        SweepLeftBehind(base);
        std::string pattern = base + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) continue;
        HeldDescriptor lock(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!lock || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
            ::rmdir(pattern.c_str());
            continue;
        }
        return {pattern, std::move(lock)};
    }
    return {};
}

}  // namespace ferrolyn
