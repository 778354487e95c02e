#include "model/ReadSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/PathRules.h"

namespace ferrolyn {

namespace {

constexpr size_t kHeaderBytes = 100;
// SQLite's lock bytes in the database file (os_unix.c): a reader holds a
// read lock on the shared range, which keeps every writer of a rollback
// journal file from writing the file itself; a writer holds the reserved
// byte while its journal is being written.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
// A writer holds its exclusive lock for as long as a commit takes.
constexpr int kLockTries = 40;
constexpr auto kLockPause = std::chrono::milliseconds(25);
// A write-ahead log that changes while it is copied is copied again.
constexpr int kCopyTries = 3;

// Locks of the open file description: they hold for this descriptor alone
// (a POSIX lock would go when any descriptor of the file in the process
// closes) and conflict with SQLite's own locks in other processes.
bool Lock(int fd, short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}


// SQLite's shared lock, taken as SQLite takes it: through the pending byte,
// which a writer waiting for its exclusive lock holds to keep new readers
// out.
bool LockShared(int fd) {
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (attempt) std::this_thread::sleep_for(kLockPause);
        if (!Lock(fd, F_RDLCK, kPendingByte, 1)) continue;
        const bool shared = Lock(fd, F_RDLCK, kSharedFirst, kSharedSize);
        Lock(fd, F_UNLCK, kPendingByte, 1);
        if (shared) return true;
    }
    return false;
}

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

struct SideFile {
    std::string name;
    std::string path;
    bool exists = false;
    struct stat st {};
};

// Copies size bytes from the start of from into a new file named to in the
// held folder.
bool CopyBytes(int from, off_t size, int folder, const std::string& to, std::string& error) {
    HeldDescriptor out(::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        error = std::strerror(errno);
        return false;
    }
    // SQLite opens the copy again for writing to apply a log, whatever the umask.
    ::fchmod(out.Get(), 0600);
    off_t offset = 0;
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (offset < size) {
        const size_t want = static_cast<size_t>(size - offset);
        ssize_t n = -1;
        if (kernelCopy) {
            off_t in = offset;
            n = ::copy_file_range(from, &in, out.Get(), nullptr, want, 0);
            if (n < 0 && errno != EINTR) {
                // Across file systems some kernels refuse: copy by hand.
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(1 << 20);
            n = ::pread(from, buffer.data(), std::min(want, buffer.size()), offset);
            if (n > 0) {
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = ::write(out.Get(), buffer.data() + done, static_cast<size_t>(n - done));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) {
                        error = std::strerror(w < 0 ? errno : ENOSPC);
                        return false;
                    }
                    done += w;
                }
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            error = "the file became shorter while it was read";
            return false;
        }
        offset += n;
    }
    return true;
}

// What tells that a file in WAL mode changed while it was copied: a
// checkpoint rewrites pages of the file, a commit appends to the log, and a
// new log starts with new salts in its header.
struct WalStamp {
    off_t fileSize = 0;
    timespec fileTime{};
    ino_t logInode = 0;
    off_t logSize = 0;
    std::array<char, 32> logHeader{};

    bool operator==(const WalStamp& o) const {
        return fileSize == o.fileSize && fileTime.tv_sec == o.fileTime.tv_sec &&
               fileTime.tv_nsec == o.fileTime.tv_nsec && logInode == o.logInode && logSize == o.logSize &&
               logHeader == o.logHeader;
    }
};

WalStamp StampOf(int file, int log, int folder, const std::string& logName) {
    WalStamp s;
    struct stat st {};
    if (::fstat(file, &st) == 0) {
        s.fileSize = st.st_size;
        s.fileTime = st.st_mtim;
    }
    if (::fstatat(folder, logName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) s.logInode = st.st_ino;
    if (log < 0) return s;
    if (::fstat(log, &st) == 0) s.logSize = st.st_size;
    if (::pread(log, s.logHeader.data(), s.logHeader.size(), 0) < 0) s.logHeader.fill(0);
    return s;
}

// A transaction across several files ends each file's journal with the
// name of its super-journal. Rolling such a journal back, SQLite opens that
// file (a FIFO there holds the read for good) and deletes it once no
// journal names it: a name the journal's writer chose, anywhere. The copy
// is settled here as SQLite would settle it, and then names no file: with
// the super-journal there the transaction is rolled back (the record is cut
// off), without it the transaction had committed (the journal goes). False
// with errno when the copy cannot be read or changed.
bool SettleSuperJournal(int folder, const std::string& journal, bool& keep) {
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    // The longest name SQLite reads there (its path bound).
    constexpr uint32_t kMaxName = 512;
    keep = true;
    HeldDescriptor fd(::openat(folder, journal.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return false;
    const off_t size = st.st_size;
    unsigned char tail[16];
    if (size < 16 || ::pread(fd.Get(), tail, sizeof tail, size - 16) != 16 ||
        std::memcmp(tail + 8, kMagic, sizeof kMagic) != 0)
        return true;
    const auto word = [](const unsigned char* p) {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    };
    const uint32_t length = word(tail);
    if (length == 0 || length > kMaxName || static_cast<off_t>(length) > size - 16) return true;
    std::string name(length, '\0');
    if (::pread(fd.Get(), name.data(), length, size - 16 - length) != static_cast<ssize_t>(length)) return false;
    uint32_t sum = word(tail + 4);
    for (char c : name) sum -= static_cast<uint32_t>(static_cast<signed char>(c));
    name.resize(std::strlen(name.c_str()));
    if (sum != 0 || name.empty()) return true;
    // Exists as SQLite asks: anything but an empty regular file.
    struct stat super {};
    if (::stat(name.c_str(), &super) != 0 || (S_ISREG(super.st_mode) && super.st_size == 0)) {
        keep = false;
        return ::unlinkat(folder, journal.c_str(), 0) == 0;
    }
    return ::ftruncate(fd.Get(), size - 16 - static_cast<off_t>(length)) == 0;
}

std::string TooLarge(const std::string& path, off_t logSize, bool wal) {
    return path + " cannot be opened: it is larger than 256 MiB" +
           (logSize ? std::string(" with ") + (wal ? "its write-ahead log" : "its journal") : std::string()) +
           ", the most a document may have.";
}

}  // namespace

ReadSnapshot::Outcome ReadSnapshot::Refuse(std::string text) {
    Discard();
    refusal_ = std::move(text);
    return Outcome::kRefused;
}

ReadSnapshot::~ReadSnapshot() {
    Discard();
    if (lockHolder_ >= 0) ::close(lockHolder_);
}

int ReadSnapshot::ReleaseLockHolder() {
    const int fd = lockHolder_;
    lockHolder_ = -1;
    return fd;
}

void ReadSnapshot::Discard() {
    folder_.Remove();
    copy_.clear();
    hasLog_ = false;
}

ReadSnapshot::Outcome ReadSnapshot::Take(const std::string& path, bool always) {
    Discard();
    if (lockHolder_ >= 0) ::close(lockHolder_);
    lockHolder_ = -1;
    refusal_.clear();
    // The path is resolved once: the side files are looked for beside the
    // file the links lead to, where SQLite would look, and what is checked
    // here is what SQLite reads (through this descriptor, or a copy made
    // from it). Never waits: a FIFO at the name opens at once and is no
    // regular file.
    HeldName at;
    std::string unreachable;
    if (!ResolveHeld(path, true, at, unreachable)) {
        // A name the kernel would reach, refused by the rules for links: the
        // reader is told so, not that the file is no document.
        struct stat reached {};
        if (::stat(path.c_str(), &reached) == 0) return Refuse(path + " cannot be opened: " + unreachable);
        return Outcome::kNotADatabase;
    }
    const int folder = at.folder.Fd();
    HeldDescriptor file(::openat(folder, at.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Outcome::kNotADatabase;
    // The library opens an empty or foreign file as an empty database, and
    // its first statement would then report a missing table.
    unsigned char header[kHeaderBytes];
    if (::pread(file.Get(), header, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
        return Outcome::kNotADatabase;
    // Bytes 18 and 19 are 2 in a file in WAL mode.
    const bool wal = header[18] == 2 || header[19] == 2;

    // SQLite would open each of these, and apply what a journal or a log
    // holds to what it reads: another user's would rewrite the document as
    // read, and a FIFO would hold the open for good.
    SideFile journal{at.name + "-journal", at.shown + "-journal"}, log{at.name + "-wal", at.shown + "-wal"},
        shm{at.name + "-shm", at.shown + "-shm"};
    for (SideFile* side : {&journal, &log, &shm}) {
        if (::fstatat(folder, side->name.c_str(), &side->st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name too long to exist is no side file.
            if (errno == ENOENT || errno == ENAMETOOLONG) continue;
            return Refuse(path + " cannot be opened: " + side->path + " beside it cannot be checked: " +
                          std::strerror(errno) + ".");
        }
        side->exists = true;
        if (!S_ISREG(side->st.st_mode))
            return Refuse(path + " cannot be opened: " + side->path + " beside it is " + KindOf(side->st.st_mode) +
                          ", not a regular file.");
        if (side->st.st_uid != st.st_uid)
            return Refuse(path + " cannot be opened: " + side->path +
                          " beside it belongs to another user than the file does, and what it holds is not "
                          "applied.");
    }

    if (!LockShared(file.Get())) return Refuse(path + " cannot be read now: another program is writing it.");
    if (!always && !wal && !journal.exists && !log.exists && !shm.exists) {
        // Nobody has the file open, no change waits in a journal, and no
        // writer can change the file while the lock is held: it is read as
        // it is. (A writer in WAL mode writes the file without that lock.)
        if (::fstat(file.Get(), &st) != 0) return Outcome::kNotADatabase;
        if (static_cast<long long>(st.st_size) > kMaxDatabaseBytes) return Refuse(TooLarge(path, 0, wal));
        if (lockHolder_ >= 0) ::close(lockHolder_);
        lockHolder_ = file.Release();
        return Outcome::kInPlace;
    }

    // A journal is hot, and SQLite would roll it back into what it reads,
    // only while no writer holds the reserved lock; a live writer's journal
    // is its own, and the file holds no change of it under the shared lock.
    SideFile* const source = wal ? &log : &journal;
    HeldDescriptor logFd;
    off_t logSize = 0;
    if (source->exists && source->st.st_size > 0 && (wal || !LockedByAnother(file.Get(), kReservedByte, 1))) {
        logFd = HeldDescriptor(::openat(folder, source->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat now {};
        if (logFd.Get() < 0 || ::fstat(logFd.Get(), &now) != 0 || !S_ISREG(now.st_mode) ||
            now.st_ino != source->st.st_ino || now.st_uid != st.st_uid)
            return Refuse(path + " cannot be read now: " + source->path + " changed while it was checked.");
        logSize = now.st_size;
    }
    if (::fstat(file.Get(), &st) != 0) return Outcome::kNotADatabase;
    if (static_cast<long long>(st.st_size) + logSize > kMaxDatabaseBytes)
        return Refuse(TooLarge(path, logSize, wal));

    std::string error;
    if (!folder_.Make("ferrolyn-read-", error)) return Refuse(path + " cannot be read: " + error + ".");
    const std::string copy = "document";
    const std::string logCopy = copy + (wal ? "-wal" : "-journal");
    const int copies = folder_.Fd();
    for (int attempt = 0;; ++attempt) {
        const WalStamp before = wal ? StampOf(file.Get(), logFd.Get(), folder, log.name) : WalStamp{};
        ::unlinkat(copies, copy.c_str(), 0);
        ::unlinkat(copies, logCopy.c_str(), 0);
        if (!CopyBytes(file.Get(), st.st_size, copies, copy, error) ||
            (logFd.Get() >= 0 && !CopyBytes(logFd.Get(), logSize, copies, logCopy, error)))
            return Refuse(path + " cannot be read: " + error + ".");
        // Under the shared lock nothing changes a file with a rollback
        // journal; a file in WAL mode is checked for a commit or a
        // checkpoint made meanwhile.
        if (!wal || StampOf(file.Get(), logFd.Get(), folder, log.name) == before) break;
        if (attempt + 1 == kCopyTries) return Refuse(path + " cannot be read now: another program is writing it.");
        struct stat logNow {};
        if (::fstat(file.Get(), &st) != 0) return Outcome::kNotADatabase;
        if (logFd.Get() >= 0 && ::fstat(logFd.Get(), &logNow) == 0) logSize = logNow.st_size;
        if (static_cast<long long>(st.st_size) + logSize > kMaxDatabaseBytes) return Refuse(TooLarge(path, logSize, wal));
    }
    bool keepLog = logFd.Get() >= 0;
    if (keepLog && !wal && !SettleSuperJournal(copies, logCopy, keepLog))
        return Refuse(path + " cannot be read: " + std::strerror(errno) + ".");
    copy_ = folder_.File(copy);
    hasLog_ = keepLog;
    return Outcome::kTaken;
}

}  // namespace ferrolyn
