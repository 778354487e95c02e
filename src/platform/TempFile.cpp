#include "platform/TempFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>

#include "platform/Descriptor.h"
#include "platform/PathRules.h"
#include "platform/PrivateFolder.h"

namespace ferrolyn {

namespace {

void Step(const TempFile::StepHook& hook, const char* step) {
    if (hook) hook(step);
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

constexpr const char* kPrivatePrefix = ".ferrolyn-save-";
// The new file's name in its private folder: short, so that a target of
// the longest name a folder takes can still be saved.
constexpr const char* kNewName = "new";
constexpr const char* kOldName = "old";
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

// SQLite's locks (os_unix.c): the database file's lock bytes, and in the
// shared-memory file of a WAL database the bytes every open connection
// holds a lock on for as long as it is open.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;
constexpr off_t kShmLocksFirst = 120;
constexpr off_t kShmLocksSize = 9;

// Whether another connection has the database name in folder open (its
// locks say so): its journal, log and shared memory are then its own.
bool OpenElsewhere(int folder, const std::string& name) {
    for (const char* suffix : {"", "-shm"}) {
        const std::string entry = name + suffix;
        HeldDescriptor fd(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (*suffix ? LockedByAnother(fd.Get(), kShmLocksFirst, kShmLocksSize)
                    : LockedByAnother(fd.Get(), kPendingByte, kLockBytes))
            return true;
    }
    return false;
}

// A name too long to exist is no side file.
bool NoSuchEntry(int error) { return error == ENOENT || error == ENAMETOOLONG; }

}  // namespace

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
    HeldFolder held;
    if (!held.Open(folder)) return;
    const time_t now = ::time(nullptr);
    ForEachName(held.Fd(), [&](const char* name) {
        if (!matches(name)) return;
        struct stat st {};
        // A save running in another instance keeps writing its file, and
        // another user's file of this name is not the saver's to judge.
        if (::fstatat(held.Fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < minAgeSeconds)
            return;
        ::unlinkat(held.Fd(), name, 0);
    });
}

void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds) {
    RemoveStalePrivateFolders(FolderOf(target), kPrivatePrefix, minAgeSeconds);
}

TempFile::~TempFile() { Discard(); }

std::string TempFile::ShownPath() const {
    return folder_.Made() ? folder_.Folder().ShownFile(kNewName) : std::string();
}

bool TempFile::Fail(const std::string& what) {
    error_ = Reason(what);
    return false;
}

bool TempFile::Reach(const std::string& target) {
    target_ = HeldName{};
    return ResolveHeld(target, name_ == TargetName::Chosen, target_, error_);
}

bool TempFile::MayWriteTarget() {
    struct stat st {};
    if (::fstatat(target_.folder.Fd(), target_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    // A name of the program's own is replaced whatever file or link stands
    // there; anything else there is no file to replace.
    const bool replaceable = S_ISREG(st.st_mode) || (name_ == TargetName::Own && S_ISLNK(st.st_mode));
    if (!replaceable) {
        error_ = "cannot replace " + target_.shown +
                 (S_ISDIR(st.st_mode) ? ": it is a folder" : ": not a regular file");
        return false;
    }
    // The sticky bit keeps another user's entry theirs, as the kernel keeps
    // their file from being opened for writing there.
    if (IsAnotherUsersEntryInSharedFolder(target_.folder.Fd(), st)) {
        error_ = S_ISLNK(st.st_mode) ? target_.shown +
                                           " is a symbolic link that another user made in a folder shared by "
                                           "everyone; it is neither followed nor replaced."
                                     : "cannot replace " + target_.shown +
                                           ": it belongs to another user in a folder shared by everyone, and is "
                                           "not written.";
        return false;
    }
    return true;
}

bool TempFile::ClearSideFiles() {
    // A journal or WAL left beside the target by another database (or an
    // earlier file of this name) would be rolled into the saved file by the
    // next program that opens it. One that a live connection holds is that
    // program's: removing it would lose what it has committed there.
    const int folder = target_.folder.Fd();
    bool checkedOpen = false;
    for (const char* suffix : kSideFiles) {
        const std::string side = target_.name + suffix;
        const std::string shown = target_.shown + suffix;
        struct stat st {};
        if (::fstatat(folder, side.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (NoSuchEntry(errno)) continue;
            return Fail("cannot check " + shown);
        }
        if (st.st_uid != ::geteuid() || S_ISDIR(st.st_mode)) {
            error_ = "cannot save " + target_.shown + ": " + shown +
                     (S_ISDIR(st.st_mode) ? " is a folder" : " belongs to another user") +
                     ", and SQLite would take it as part of the saved file.";
            return false;
        }
        if (!checkedOpen) {
            checkedOpen = true;
            if (OpenElsewhere(folder, target_.name)) {
                error_ = "cannot save " + target_.shown + ": another program has it open (" + shown +
                         " is in use), and what that program wrote there would be lost.";
                return false;
            }
        }
        if (::unlinkat(folder, side.c_str(), 0) != 0 && errno != ENOENT) return Fail("cannot remove " + shown);
        Step(stepHook_, "side");
    }
    return true;
}

int TempFile::CreateBeside() {
    // What a save killed half-way left behind goes with the next save.
    RemoveStalePrivateFolders(target_.folder, kPrivatePrefix, kStaleSeconds);
    stagedAway_ = false;
    bool made = folder_.MakeIn(target_.folder, kPrivatePrefix);
    if (!made && (errno == EACCES || errno == EPERM) && name_ == TargetName::Chosen) {
        // A closed folder with a file the saver may write: the new contents
        // are built elsewhere and written into the file itself.
        const int closed = errno;
        struct stat st {};
        HeldFolder temp;
        if (::fstatat(target_.folder.Fd(), target_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) &&
            ::faccessat(target_.folder.Fd(), target_.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 &&
            temp.Open(TemporaryFolder())) {
            RemoveStalePrivateFolders(temp, kPrivatePrefix, kStaleSeconds);
            made = stagedAway_ = folder_.MakeIn(temp, kPrivatePrefix);
        }
        if (!made) errno = closed;
    }
    if (!made) {
        Fail("cannot create a file in " + target_.folder.Shown());
        return -1;
    }
    Step(stepHook_, "folder");
    const int fd = ::openat(folder_.Fd(), kNewName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // SQLite and the commit open it again for writing, whatever the umask:
    // the saved file's mode is set when it is committed.
    if (fd >= 0) ::fchmod(fd, 0600);
    if (fd < 0) {
        Fail("cannot create a file in " + folder_.Path());
        Discard();
        return -1;
    }
    path_ = folder_.File(kNewName);
    return fd;
}

bool TempFile::CreateCopy(const std::string& source, const std::string& target) {
    Discard();
    if (!Reach(target) || !MayWriteTarget()) return false;
    // Without waiting on a FIFO named like the source; only a regular file is copied.
    HeldDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in) return Fail("cannot read " + source);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return Fail("cannot read " + source);
    if (!S_ISREG(st.st_mode)) {
        error_ = "cannot read " + source + ": not a regular file";
        return false;
    }
    HeldDescriptor out(CreateBeside());
    if (!out) return false;
    bool readFailed = false;
    if (!CopyOver(in.Get(), out.Get(), readFailed, [this] { Step(stepHook_, "write"); }))
        return Fail(readFailed ? "cannot read " + source : "cannot write " + ShownPath());
    if (!out.Close()) return Fail("cannot write " + ShownPath());
    Step(stepHook_, "temp");
    return true;
}

bool TempFile::CreateWithBytes(const void* data, size_t size, const std::string& target) {
    Discard();
    if (!Reach(target) || !MayWriteTarget()) return false;
    HeldDescriptor out(CreateBeside());
    if (!out) return false;
    if (!WriteAll(out.Get(), data, size)) return Fail("cannot write " + ShownPath());
    if (!out.Close()) return Fail("cannot write " + ShownPath());
    Step(stepHook_, "temp");
    return true;
}

bool TempFile::Commit() {
    if (path_.empty()) {
        error_ = "nothing to save";
        return false;
    }
    HeldDescriptor fd(::openat(folder_.Fd(), kNewName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return Fail("cannot reopen " + ShownPath());
    // Once more: the entry at the target may have changed while the file was built.
    if (!MayWriteTarget()) return false;
    const int folder = target_.folder.Fd();
    const char* name = target_.name.c_str();
    struct stat old {};
    const bool exists = ::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // Other names of the file would keep the old contents after a rename. A
    // name of the program's own is always renamed over: it is the program's
    // new file, not someone's file to keep.
    bool inPlace = exists && name_ == TargetName::Chosen && (stagedAway_ || old.st_nlink > 1);
    mode_t mode;
    if (exists) {
        // The mode as it was, a read-only one included.
        mode = old.st_mode & 07777;
        struct stat mine {};
        if (!inPlace && ::fstat(fd.Get(), &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
            // EINVAL: the owner has no number in this user namespace, which
            // is as final a refusal as EPERM.
            if (errno != EPERM && errno != EINVAL) return Fail("cannot set the owner of " + ShownPath());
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
        HeldDescriptor target(::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!target) return Fail("cannot write " + target_.shown);
        struct stat now {};
        if (::fstat(target.Get(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
            error_ = "cannot write " + target_.shown + ": it was replaced while saving";
            return false;
        }
        if (!ClearSideFiles()) return false;
        return CommitInPlace(target.Get(), old);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd.Get(), mode) != 0) return Fail("cannot set the permissions of " + ShownPath());
    if (::fsync(fd.Get()) != 0) return Fail("cannot flush " + ShownPath());
    if (!fd.Close()) return Fail("cannot flush " + ShownPath());
    Step(stepHook_, "flushed");
    if (!ClearSideFiles()) return false;
    if (::renameat(folder_.Fd(), kNewName, folder, name) != 0) return Fail("cannot replace " + target_.shown);
    path_.clear();
    Step(stepHook_, "renamed");
    target_.folder.Sync();
    Discard();
    return true;
}

bool TempFile::KeepOldContents(int targetFd, const struct stat& old, std::string& keptName, bool& ownersCopy) {
    // Built in the private folder, then given its findable name beside the
    // file (or beside the private folder when the file's own folder is closed).
    HeldDescriptor copy(::openat(folder_.Fd(), kOldName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy) return Fail("cannot keep a copy of " + target_.shown);
    bool readFailed = false;
    bool ok = CopyOver(targetFd, copy.Get(), readFailed, [this] { Step(stepHook_, "write"); });
    // The copy holds the owner's data: it is the owner's, as the file is.
    ownersCopy = true;
    if (ok && ::fchown(copy.Get(), old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM && errno != EINVAL) ok = false;
        ownersCopy = false;
    }
    if (ok) ok = ::fsync(copy.Get()) == 0;
    if (ok) ok = copy.Close();
    const HeldFolder& beside = stagedAway_ ? folder_.Parent() : target_.folder;
    // The longest names leave no room for the suffix: their copy's name is cut short.
    std::string base = target_.name;
    constexpr size_t kSuffix = 5 + 6;  // ".old-XXXXXX"
    if (base.size() + kSuffix > NAME_MAX) base.resize(NAME_MAX - kSuffix);
    // A hard link never replaces an entry: a name someone else took is
    // passed over for another.
    for (int attempt = 0; ok; ++attempt) {
        keptName = base + ".old-" + UnguessableLetters();
        if (::linkat(folder_.Fd(), kOldName, beside.Fd(), keptName.c_str(), 0) == 0) break;
        if (errno != EEXIST || attempt == 100) ok = false;
    }
    ::unlinkat(folder_.Fd(), kOldName, 0);
    if (!ok) return Fail("cannot keep a copy of " + target_.shown);
    beside.Sync();
    Step(stepHook_, "kept");
    return true;
}

bool TempFile::CommitInPlace(int targetFd, const struct stat& old) {
    std::string kept;
    bool ownersCopy = true;
    if (!KeepOldContents(targetFd, old, kept, ownersCopy)) return false;
    const HeldFolder& beside = stagedAway_ ? folder_.Parent() : target_.folder;
    HeldDescriptor in(::openat(folder_.Fd(), kNewName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    bool readFailed = false;
    const auto progress = [this] { Step(stepHook_, "write"); };
    if (in && CopyOver(in.Get(), targetFd, readFailed, progress) && ::fsync(targetFd) == 0) {
        Step(stepHook_, "written");
        ::unlinkat(beside.Fd(), kept.c_str(), 0);
        beside.Sync();
        Discard();
        return true;
    }
    Fail((!in || readFailed ? "cannot read " + ShownPath() : "cannot write " + target_.shown));
    // Put the old contents back; the copy stays only when that fails too.
    HeldDescriptor back(::openat(beside.Fd(), kept.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (back && CopyOver(back.Get(), targetFd, readFailed, progress) && ::fsync(targetFd) == 0) {
        ::unlinkat(beside.Fd(), kept.c_str(), 0);
    } else {
        error_ += ". The file's earlier contents are kept in " + beside.ShownFile(kept) +
                  (ownersCopy ? "." : ", which is yours: the file's owner could not be given it.");
    }
    return false;
}

void TempFile::Discard() {
    path_.clear();
    // The new file and whatever SQLite made beside it.
    folder_.Remove();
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
