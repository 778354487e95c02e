#include "platform/TempFile.h"

#include "platform/PathRules.h"
#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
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

constexpr const char* kPrivatePrefix = ".ferrolyn-save-";
// The new file's name in its private folder: short, so that a target of
// the longest name a folder takes can still be saved.
constexpr const char* kNewName = "new";
constexpr const char* kOldName = "old";
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

// A new private folder (0700) in folder: its path, or empty with errno.
std::string MakePrivateFolder(const std::string& folder) { return MakeFolderIn(folder, kPrivatePrefix); }

void SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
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
    return ResolveLinks(path, true, target, error);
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

void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds) {
    RemoveStalePrivateFolders(FolderOf(target), kPrivatePrefix, minAgeSeconds);
}

TempFile::~TempFile() { Discard(); }

bool TempFile::Fail(const std::string& what) {
    error_ = Reason(what);
    return false;
}

bool TempFile::MayWriteTarget() {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return true;
    // A name of the program's own is replaced whatever file or link stands
    // there; anything else there is no file to replace.
    const bool replaceable = S_ISREG(st.st_mode) || (name_ == TargetName::Own && S_ISLNK(st.st_mode));
    if (!replaceable) {
        error_ = "cannot replace " + target_ + (S_ISDIR(st.st_mode) ? ": it is a folder" : ": not a regular file");
        return false;
    }
    // The sticky bit keeps another user's entry theirs, as the kernel keeps
    // their file from being opened for writing there.
    if (IsAnotherUsersFileInSharedFolder(target_, st)) {
        error_ = S_ISLNK(st.st_mode) ? target_ +
                                           " is a symbolic link that another user made in a folder shared by "
                                           "everyone; it is neither followed nor replaced."
                                     : "cannot replace " + target_ +
                                           ": it belongs to another user in a folder shared by everyone, and is "
                                           "not written.";
        return false;
    }
    return true;
}

bool TempFile::ClearSideFiles() {
    // A journal or WAL left beside the target by another database (or an
    // earlier file of this name) would be rolled into the saved file by the
    // next program that opens it.
    for (const char* suffix : kSideFiles) {
        const std::string side = target_ + suffix;
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0) continue;
        if (st.st_uid != ::geteuid() || S_ISDIR(st.st_mode)) {
            error_ = "cannot save " + target_ + ": " + side +
                     (S_ISDIR(st.st_mode) ? " is a folder" : " belongs to another user") +
                     ", and SQLite would take it as part of the saved file.";
            return false;
        }
        if (::unlink(side.c_str()) != 0 && errno != ENOENT) return Fail("cannot remove " + side);
        Step(stepHook_, "side");
    }
    return true;
}

int TempFile::CreateBeside(const std::string& target) {
    // What a save killed half-way left behind goes with the next save.
    RemoveStaleTempFiles(target, kStaleSeconds);
    stagedAway_ = false;
    folder_ = MakePrivateFolder(FolderOf(target));
    if (folder_.empty() && (errno == EACCES || errno == EPERM) && name_ == TargetName::Chosen) {
        // A closed folder with a file the saver may write: the new contents
        // are built elsewhere and written into the file itself.
        const int closed = errno;
        if (IsRegularFile(target) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
            RemoveStalePrivateFolders(TemporaryFolder(), kPrivatePrefix, kStaleSeconds);
            folder_ = MakePrivateFolder(TemporaryFolder());
            stagedAway_ = !folder_.empty();
        }
        if (folder_.empty()) errno = closed;
    }
    if (folder_.empty()) {
        Fail("cannot create a file in " + FolderOf(target));
        return -1;
    }
    Step(stepHook_, "folder");
    path_ = folder_ + "/" + kNewName;
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("cannot create a file in " + folder_);
        Discard();
        return -1;
    }
    return fd;
}

bool TempFile::CreateCopy(const std::string& source, const std::string& target) {
    Discard();
    if (!ResolveLinks(target, name_ == TargetName::Chosen, target_, error_) || !MayWriteTarget()) return false;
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
    if (!ResolveLinks(target, name_ == TargetName::Chosen, target_, error_) || !MayWriteTarget()) return false;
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
    Fd fd(::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return Fail("cannot reopen " + path_);
    // Once more: the entry at the target may have changed while the file was built.
    if (!MayWriteTarget()) return false;
    struct stat old {};
    const bool exists = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Other names of the file would keep the old contents after a rename. A
    // name of the program's own is always renamed over: it is the program's
    // new file, not someone's file to keep.
    bool inPlace = exists && name_ == TargetName::Chosen && (stagedAway_ || old.st_nlink > 1);
    mode_t mode;
    if (exists) {
        // The mode as it was, a read-only one included.
        mode = old.st_mode & 07777;
        struct stat mine {};
        if (!inPlace && ::fstat(fd.get(), &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM) return Fail("cannot set the owner of " + path_);
            // Only the file itself can stay its owner's.
            if (name_ == TargetName::Chosen) inPlace = true;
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
        if (!ClearSideFiles()) return false;
        return CommitInPlace(target.get(), old);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd.get(), mode) != 0) return Fail("cannot set the permissions of " + path_);
    if (::fsync(fd.get()) != 0) return Fail("cannot flush " + path_);
    if (!fd.Close()) return Fail("cannot flush " + path_);
    Step(stepHook_, "flushed");
    if (!ClearSideFiles()) return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_);
    path_.clear();
    Step(stepHook_, "renamed");
    SyncFolder(FolderOf(target_));
    Discard();
    return true;
}

std::string TempFile::KeepOldContents(int targetFd, const struct stat& old) {
    // Built in the private folder, then given its findable name beside the
    // file (or beside the private folder when the file's own folder is closed).
    const std::string building = folder_ + "/" + kOldName;
    Fd copy(::open(building.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.get() < 0) {
        Fail("cannot keep a copy of " + target_);
        return {};
    }
    bool readFailed = false;
    bool ok = CopyOver(targetFd, copy.get(), readFailed, stepHook_);
    // The copy holds the owner's data: it is the owner's, as the file is.
    if (ok && ::fchown(copy.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) ok = false;
    if (ok) ok = ::fsync(copy.get()) == 0;
    if (ok) ok = copy.Close();
    const std::string folder = stagedAway_ ? FolderOf(folder_) : FolderOf(target_);
    const std::string suffix = ".old-" + folder_.substr(folder_.size() - 6);
    // The longest names leave no room for the suffix: their copy's name is cut short.
    std::string name = FileNameOf(target_);
    if (name.size() + suffix.size() > NAME_MAX) name.resize(NAME_MAX - suffix.size());
    const std::string kept = folder + "/" + name + suffix;
    if (ok) ok = ::rename(building.c_str(), kept.c_str()) == 0;
    if (!ok) {
        Fail("cannot keep a copy of " + target_);
        ::unlink(building.c_str());
        return {};
    }
    SyncFolder(folder);
    Step(stepHook_, "kept");
    return kept;
}

bool TempFile::CommitInPlace(int targetFd, const struct stat& old) {
    const std::string kept = KeepOldContents(targetFd, old);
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
    Fd back(::open(kept.c_str(), O_RDONLY | O_CLOEXEC));
    if (back.get() >= 0 && CopyOver(back.get(), targetFd, readFailed, stepHook_) && ::fsync(targetFd) == 0) {
        ::unlink(kept.c_str());
    } else {
        error_ += ". The file's earlier contents are kept in " + kept + ".";
    }
    return false;
}

void TempFile::Discard() {
    path_.clear();
    if (folder_.empty()) return;
    // The new file and whatever SQLite made beside it.
    RemoveFolderWithFiles(folder_);
    folder_.clear();
}

bool ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, std::string& error,
                          const TempFile::StepHook& hook) {
    TempFile file(hook);
    if (file.CreateWithBytes(data, size, path) && file.Commit()) return true;
    error = file.Error();
    return false;
}

bool ReplaceFileWithCopy(const std::string& source, const std::string& path, std::string& error, TargetName name) {
    TempFile file({}, name);
    if (file.CreateCopy(source, path) && file.Commit()) return true;
    error = file.Error();
    return false;
}

}  // namespace ferrolyn
