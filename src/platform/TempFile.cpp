#include "platform/TempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <cstdio>
#include <cstring>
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

TempFile::~TempFile() { Discard(); }

bool TempFile::Fail(const std::string& what) {
    error_ = Reason(what);
    return false;
}

std::string SaveTarget(const std::string& path) {
    // Saving over a symbolic link writes its target: a rename over the link
    // would leave the target with the old content and the link replaced.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds) {
    const std::string prefix = "." + FileNameOf(target) + ".";
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = name.substr(prefix.size());
        if (rest.size() == 6 + 8 && rest.substr(6) == "-journal") rest = rest.substr(0, 6);
        if (rest.size() != 6) continue;
        bool ours = true;
        for (char c : rest) ours = ours && std::isalnum(static_cast<unsigned char>(c));
        if (!ours) continue;
        const std::string path = FolderOf(target) + "/" + std::string(name);
        struct stat st {};
        // A save running in another instance keeps writing its file.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < minAgeSeconds) continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

int TempFile::CreateBeside(const std::string& target) {
    // What a save killed half-way left behind goes with the next save.
    RemoveStaleTempFiles(target, kStaleSeconds);
    std::string pattern = FolderOf(target) + "/." + FileNameOf(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot create a file in " + FolderOf(target));
        return -1;
    }
    path_ = name.data();
    return fd;
}

bool TempFile::CreateCopy(const std::string& source, const std::string& target) {
    Discard();
    target_ = SaveTarget(target);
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

    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("cannot read " + source);
        if (n == 0) break;
        if (!WriteAll(out.get(), buffer, static_cast<size_t>(n))) return Fail("cannot write " + path_);
    }
    if (!out.Close()) return Fail("cannot write " + path_);
    return true;
}

bool TempFile::CreateWithBytes(const void* data, size_t size, const std::string& target) {
    Discard();
    target_ = SaveTarget(target);
    Fd out(CreateBeside(target_));
    if (out.get() < 0) return false;
    if (!WriteAll(out.get(), static_cast<const char*>(data), size)) return Fail("cannot write " + path_);
    if (!out.Close()) return Fail("cannot write " + path_);
    return true;
}

bool TempFile::Commit() {
    if (path_.empty()) {
        error_ = "nothing to save";
        return false;
    }
    {
        Fd fd(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
        if (fd.get() < 0) return Fail("cannot reopen " + path_);
        struct stat st {};
        mode_t mode;
        if (::stat(target_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        // A saved file is always one its owner can write again.
        mode |= S_IRUSR | S_IWUSR;
        if (::fchmod(fd.get(), mode) != 0) return Fail("cannot set the permissions of " + path_);
        if (::fsync(fd.get()) != 0) return Fail("cannot flush " + path_);
        if (!fd.Close()) return Fail("cannot flush " + path_);
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_);
    path_.clear();
    Fd dir(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

void TempFile::Discard() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    // The database's journal, should one have been left behind.
    ::unlink((path_ + "-journal").c_str());
    path_.clear();
}

}  // namespace ferrolyn
