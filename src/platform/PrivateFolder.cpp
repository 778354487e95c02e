#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace ferrolyn {

void ForEachName(int folder, const std::function<void(const char*)>& visit) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) visit(name.c_str());
}

void RemoveEntryIfHeld(int parent, const std::string& name, int held) {
    struct stat entry {}, mine {};
    if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(held, &mine) == 0 &&
        entry.st_dev == mine.st_dev && entry.st_ino == mine.st_ino)
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

namespace {

// The names the program makes in its private folders: the new file, the
// copy of an old one, a read's copy. SQLite's files for each are the name
// followed by "-" ("-journal", "-wal", "-shm", a super-journal).
constexpr const char* kMadeNames[] = {"new", "old", "document"};

bool IsMadeName(std::string_view name) {
    for (std::string_view made : kMadeNames)
        if (name == made || (name.size() > made.size() && name.starts_with(made) && name[made.size()] == '-'))
            return true;
    return false;
}

// Whether st is a private folder as the program makes them: the user's own
// folder that nobody else may enter.
bool IsOwnPrivate(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// The program's names in the held folder go; a link among them is removed
// as a link, and a folder is never entered.
void RemoveMadeNames(int folder) {
    ForEachName(folder, [&](const char* name) {
        if (IsMadeName(name)) ::unlinkat(folder, name, 0);
    });
}

// The newest change in a private folder: the folder itself or an entry in it.
time_t LastChangeIn(int folder, const struct stat& st) {
    time_t last = st.st_mtime;
    ForEachName(folder, [&](const char* name) {
        struct stat inner {};
        if (::fstatat(folder, name, &inner, AT_SYMLINK_NOFOLLOW) == 0 && inner.st_mtime > last) last = inner.st_mtime;
    });
    return last;
}

}  // namespace

std::string UnguessableLetters() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's source the name is still unique, only not secret.
        const unsigned long long seed = static_cast<unsigned long long>(::clock()) ^ (::getpid() * 2654435761ull) ^
                                        static_cast<unsigned long long>(::time(nullptr));
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 8));
    }
    std::string letters;
    for (unsigned char b : bytes) letters += kLetters[b % (sizeof kLetters - 1)];
    return letters;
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

void RemoveStalePrivateFolders(const HeldFolder& folder, std::string_view prefix, int minAgeSeconds) {
    if (!folder.Held()) return;
    const time_t now = ::time(nullptr);
    ForEachName(folder.Fd(), [&](const char* entry) {
        const std::string_view name = entry;
        if (name.substr(0, prefix.size()) != prefix || !EndsInTempLetters(name.substr(prefix.size()))) return;
        // Judged through the descriptor of what is there now: a link, or a
        // folder put in its place after it was listed, is never entered.
        HeldDescriptor candidate(::openat(folder.Fd(), entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        // Another user's folder of this name is not this user's to judge, and
        // a run of another instance keeps changing its own.
        if (!candidate || ::fstat(candidate.Get(), &st) != 0 || !IsOwnPrivate(st) ||
            now - LastChangeIn(candidate.Get(), st) < minAgeSeconds)
            return;
        RemoveMadeNames(candidate.Get());
        RemoveEntryIfHeld(folder.Fd(), entry, candidate.Get());
    });
}

void RemoveStalePrivateFolders(const std::string& folder, std::string_view prefix, int minAgeSeconds) {
    HeldFolder held;
    if (held.Open(folder)) RemoveStalePrivateFolders(held, prefix, minAgeSeconds);
}

bool PrivateFolder::MakeIn(const HeldFolder& parent, std::string_view prefix) {
    Remove();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = std::string(prefix) + UnguessableLetters();
        if (::mkdirat(parent.Fd(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        HeldDescriptor fd(::openat(parent.Fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        // A umask that takes the owner's own bits would leave a folder the
        // program cannot work in: its own new folder is set as it is meant.
        if (fd && ::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 0777) != 0700 && !(st.st_mode & 077))
            ::fchmod(fd.Get(), 0700);
        st = {};
        bool empty = true;
        if (fd && ::fstat(fd.Get(), &st) == 0 && IsOwnPrivate(st))
            ForEachName(fd.Get(), [&](const char*) { empty = false; });
        if (!fd || !IsOwnPrivate(st) || !empty) {
            // Something else took the name between the two steps: it is
            // not the program's to use or to remove.
            errno = EEXIST;
            return false;
        }
        parent_ = parent.Dup();
        folder_ = HeldFolder(std::move(fd), parent.ShownFile(name));
        name_ = name;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool PrivateFolder::Make(const std::string& stem, std::string& error) {
    Remove();
    HeldFolder temp;
    if (temp.Open(TemporaryFolder())) {
        // What a run that was killed while it held such a folder left behind.
        RemoveStalePrivateFolders(temp, stem, kStaleFolderSeconds);
        if (MakeIn(temp, stem)) return true;
    }
    error = "a private folder cannot be made in " + TemporaryFolder() + ": " + std::strerror(errno);
    return false;
}

void PrivateFolder::Remove() {
    if (!folder_.Held()) return;
    RemoveMadeNames(folder_.Fd());
    RemoveEntryIfHeld(parent_.Fd(), name_, folder_.Fd());
    folder_.Release();
    parent_.Release();
    name_.clear();
}

}  // namespace ferrolyn
