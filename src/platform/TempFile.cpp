#include "platform/TempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>
#include <vector>

namespace ferrolyn {

namespace {

// Closes a descriptor on every path.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

void Step(const TempFile::StepHook& hook, const char* step) {
    if (hook) hook(step);
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies all of in from its start over out from its start, and cuts out to
// that length. errno tells what failed; readFailed says on which side.
bool CopyOver(int in, int out, bool& readFailed, const TempFile::StepHook& hook) {
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readFailed = true;
            return false;
        }
        if (n == 0) break;
        for (ssize_t put = 0; put < n;) {
            ssize_t w = ::pwrite(out, buffer + put, static_cast<size_t>(n - put), at + put);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                readFailed = false;
                if (w == 0) errno = EIO;
                return false;
            }
            put += w;
        }
        at += n;
        Step(hook, "write");
    }
    readFailed = false;
    return ::ftruncate(out, at) == 0;
}

// A new empty file ".NAME.XXXXXX" in folder, for the target named NAME: its
// descriptor with its path in path, or -1 with errno.
int CreateTempIn(const std::string& folder, const std::string& target, std::string& path) {
    const std::string pattern = folder + "/." + FileNameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) path = name.data();
    return fd;
}

void SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// Where a file goes whose own folder takes no new files.
std::string SystemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

// The kernel's rule for following links while opening: in a sticky folder
// that everyone may write, only the follower's own links and the folder
// owner's are followed.
bool MayFollow(const std::string& link, const struct stat& linkStat) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

bool ReadLinkText(const std::string& link, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (buffer.size() >= 65536) return false;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error) {
    // Saving over a symbolic link writes its target: a rename over the link
    // would leave the target with the old content and the link replaced.
    // The links are followed one at a time, each under the kernel's rule.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        if (!MayFollow(current, st)) {
            error = current +
                    " is a symbolic link that another user made in a folder shared by everyone; it is not "
                    "followed.";
            return false;
        }
        std::string next;
        if (!ReadLinkText(current, next)) {
            error = Reason("cannot read the link " + current);
            return false;
        }
        current = next.empty() || next[0] == '/' ? next : FolderOf(current) + "/" + next;
    }
    error = path + ": too many levels of symbolic links";
    return false;
}

std::string SaveTarget(const std::string& path) {
    std::string target;
    std::string error;
    return ResolveWriteTarget(path, target, error) ? target : path;
}

void RemoveStaleFiles(const std::string& folder, const std::function<bool(std::string_view name)>& matches,
                      int minAgeSeconds) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!matches(entry->d_name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        // A save running in another instance keeps writing its file, and
        // another user's file of this name is not the saver's to judge.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < minAgeSeconds)
            continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

bool EndsInTempLetters(std::string_view rest) {
    if (rest.size() != 6) return false;
    for (char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds) {
    const std::string prefix = "." + FileNameOf(target) + ".";
    RemoveStaleFiles(
        FolderOf(target),
        [&](std::string_view name) {
            if (name.substr(0, prefix.size()) != prefix) return false;
            std::string_view rest = name.substr(prefix.size());
            if (rest.size() == 6 + 8 && rest.substr(6) == "-journal") rest = rest.substr(0, 6);
            return EndsInTempLetters(rest);
        },
        minAgeSeconds);
}

TempFile::~TempFile() { Discard(); }

bool TempFile::Fail(const std::string& what) {
    error_ = Reason(what);
    return false;
}

int TempFile::CreateBeside(const std::string& target) {
    // What a save killed half-way left behind goes with the next save.
    RemoveStaleTempFiles(target, kStaleSeconds);
    stagedAway_ = false;
    int fd = CreateTempIn(FolderOf(target), target, path_);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A closed folder with a file the saver may write: the new contents
        // are built elsewhere and written into the file itself.
        const int closed = errno;
        if (IsRegularFile(target) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
            fd = CreateTempIn(SystemTempFolder(), target, path_);
            stagedAway_ = fd >= 0;
        }
        if (fd < 0) errno = closed;
    }
    if (fd < 0) {
        Fail("cannot create a file in " + FolderOf(target));
        return -1;
    }
    return fd;
}

bool TempFile::CreateCopy(const std::string& source, const std::string& target) {
    Discard();
    if (!ResolveWriteTarget(target, target_, error_)) return false;
    // Without waiting on a FIFO named like the source; only a regular file is copied.
    Fd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) return Fail("cannot read " + source);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return Fail("cannot read " + source);
    if (!S_ISREG(st.st_mode)) {
        error_ = "cannot read " + source + ": not a regular file";
        return false;
    }
    Fd out(CreateBeside(target_));
    if (out.get() < 0) return false;
    bool readFailed = false;
    if (!CopyOver(in.get(), out.get(), readFailed, stepHook_))
        return Fail(readFailed ? "cannot read " + source : "cannot write " + path_);
    if (!out.Close()) return Fail("cannot write " + path_);
    Step(stepHook_, "temp");
    return true;
}

bool TempFile::CreateWithBytes(const void* data, size_t size, const std::string& target) {
    Discard();
    if (!ResolveWriteTarget(target, target_, error_)) return false;
    Fd out(CreateBeside(target_));
    if (out.get() < 0) return false;
    if (!WriteAll(out.get(), static_cast<const char*>(data), size)) return Fail("cannot write " + path_);
    if (!out.Close()) return Fail("cannot write " + path_);
    Step(stepHook_, "temp");
    return true;
}

bool TempFile::Commit() {
    if (path_.empty()) {
        error_ = "nothing to save";
        return false;
    }
    Fd fd(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return Fail("cannot reopen " + path_);
    struct stat old {};
    const bool exists = ::lstat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error_ = "cannot replace " + target_ + ": not a regular file";
        return false;
    }
    // Other names of the file would keep the old contents after a rename.
    bool inPlace = exists && (stagedAway_ || old.st_nlink > 1);
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        struct stat mine {};
        if (!inPlace && ::fstat(fd.get(), &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM) return Fail("cannot set the owner of " + path_);
            // Only the file itself can stay its owner's.
            inPlace = true;
        }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (inPlace) {
        fd.Close();
        Fd target(::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (target.get() < 0) return Fail("cannot write " + target_);
        struct stat now {};
        if (::fstat(target.get(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
            error_ = "cannot write " + target_ + ": it was replaced while saving";
            return false;
        }
        return CommitInPlace(target.get());
    }
    // A saved file is always one its owner can write again.
    mode |= S_IRUSR | S_IWUSR;
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd.get(), mode) != 0) return Fail("cannot set the permissions of " + path_);
    if (::fsync(fd.get()) != 0) return Fail("cannot flush " + path_);
    if (!fd.Close()) return Fail("cannot flush " + path_);
    Step(stepHook_, "flushed");
    if (::rename(path_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_);
    path_.clear();
    Step(stepHook_, "renamed");
    SyncFolder(FolderOf(target_));
    return true;
}

std::string TempFile::KeepOldContents(int targetFd) {
    // Beside the file where its folder takes one, else beside the new contents.
    std::string folder;
    std::string pattern;
    int fd = -1;
    for (const std::string& f : {FolderOf(target_), FolderOf(path_)}) {
        fd = CreateTempIn(f, target_, pattern);
        if (fd >= 0) {
            folder = f;
            break;
        }
        if (errno != EACCES && errno != EPERM) break;
    }
    if (fd < 0) {
        Fail("cannot keep a copy of " + target_);
        return {};
    }
    Fd copy(fd);
    bool readFailed = false;
    bool ok = CopyOver(targetFd, copy.get(), readFailed, stepHook_) && ::fsync(copy.get()) == 0;
    if (ok) ok = copy.Close();
    const std::string kept = folder + "/" + FileNameOf(target_) + ".old-" + pattern.substr(pattern.size() - 6);
    // The copy gets its findable name only once it is whole.
    if (ok) ok = ::rename(pattern.c_str(), kept.c_str()) == 0;
    if (!ok) {
        Fail("cannot keep a copy of " + target_);
        ::unlink(pattern.c_str());
        return {};
    }
    SyncFolder(folder);
    Step(stepHook_, "kept");
    return kept;
}

bool TempFile::CommitInPlace(int targetFd) {
    const std::string kept = KeepOldContents(targetFd);
    if (kept.empty()) return false;
    Fd in(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    bool readFailed = false;
    if (in.get() >= 0 && CopyOver(in.get(), targetFd, readFailed, stepHook_) && ::fsync(targetFd) == 0) {
        Step(stepHook_, "written");
        ::unlink(kept.c_str());
        SyncFolder(FolderOf(kept));
        Discard();
        return true;
    }
    Fail((in.get() < 0 || readFailed ? "cannot read " + path_ : "cannot write " + target_));
    // Put the old contents back; the copy stays only when that fails too.
    Fd old(::open(kept.c_str(), O_RDONLY | O_CLOEXEC));
    if (old.get() >= 0 && CopyOver(old.get(), targetFd, readFailed, stepHook_) && ::fsync(targetFd) == 0) {
        ::unlink(kept.c_str());
    } else {
        error_ += ". The file's earlier contents are kept in " + kept + ".";
    }
    return false;
}

void TempFile::Discard() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    // The database's journal, should one have been left behind.
    ::unlink((path_ + "-journal").c_str());
    path_.clear();
}

bool ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, std::string& error,
                          const TempFile::StepHook& hook) {
    TempFile file(hook);
    if (file.CreateWithBytes(data, size, path) && file.Commit()) return true;
    error = file.Error();
    return false;
}

bool ReplaceFileWithCopy(const std::string& source, const std::string& path, std::string& error) {
    TempFile file;
    if (file.CreateCopy(source, path) && file.Commit()) return true;
    error = file.Error();
    return false;
}

}  // namespace ferrolyn
