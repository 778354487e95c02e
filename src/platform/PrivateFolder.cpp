#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace ferrolyn {

namespace {

// The newest change in a private folder: the folder itself or a file in it.
time_t LastChangeIn(const std::string& folder, const struct stat& st) {
    time_t last = st.st_mtime;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, "..") == 0) continue;
            struct stat inner {};
            if (::fstatat(::dirfd(dir), entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) == 0 && inner.st_mtime > last)
                last = inner.st_mtime;
        }
        ::closedir(dir);
    }
    return last;
}

}  // namespace

void RemoveStalePrivateFolders(const std::string& folder, std::string_view prefix, int minAgeSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix || !EndsInTempLetters(name.substr(prefix.size()))) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        // Another user's folder of this name is not this user's to judge, and
        // a run of another instance keeps changing its own.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            now - LastChangeIn(path, st) < minAgeSeconds)
            continue;
        stale.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : stale) RemoveFolderWithFiles(path);
}

bool EndsInTempLetters(std::string_view rest) {
    if (rest.size() != 6) return false;
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string MakeFolderIn(const std::string& parent, const std::string& stem) {
    const std::string pattern = parent + "/" + stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void RemoveFolderWithFiles(const std::string& folder) {
    // Nobody else can add to the folder: what it holds is what the program
    // put there, files only.
    if (DIR* dir = ::opendir(folder.c_str())) {
        const int fd = ::dirfd(dir);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string n = entry->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const std::string& n : names) ::unlinkat(fd, n.c_str(), 0);
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

bool PrivateFolder::Make(const std::string& stem, std::string& error) {
    Remove();
    // What a run that was killed while it held such a folder left behind.
    RemoveStalePrivateFolders(TemporaryFolder(), stem, kStaleFolderSeconds);
    path_ = MakeFolderIn(TemporaryFolder(), stem);
    if (path_.empty()) {
        const int why = errno;
        error = "a private folder cannot be made in " + TemporaryFolder() + ": " + std::strerror(why);
        return false;
    }
    return true;
}

void PrivateFolder::Remove() {
    if (path_.empty()) return;
    RemoveFolderWithFiles(path_);
    path_.clear();
}

}  // namespace ferrolyn
