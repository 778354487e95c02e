#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrolyn {

namespace {

// A descriptor of a regular file opened for reading, closed on every path.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    FileRead Open(const std::string& path, std::string* reason) {
        // O_NONBLOCK: open() of a FIFO without a writer returns at once
        // instead of waiting for one; the type is checked before any read.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return Fail(FileRead::kCannotOpen, path, std::strerror(errno), reason);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Fail(FileRead::kReadError, path, std::strerror(errno), reason);
        if (!S_ISREG(st.st_mode)) return Fail(FileRead::kNotRegular, path, "not a regular file", reason);
        size_ = static_cast<uint64_t>(st.st_size);
        return FileRead::kOk;
    }

    uint64_t Size() const { return size_; }

    // Reads up to `want` bytes into out, which ends at what was read. The
    // recorded size only sizes the first piece: a file may change while it
    // is read. False on a read error.
    bool ReadUpTo(size_t want, std::vector<uint8_t>& out) {
        out.resize(size_ < want ? static_cast<size_t>(size_) + 1 : want);
        size_t have = 0;
        for (;;) {
            if (have == out.size()) {
                if (have == want) break;
                out.resize(std::min(want, have + kGrowth));
            }
            const ssize_t n = ::read(fd_, out.data() + have, out.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            have += static_cast<size_t>(n);
        }
        out.resize(have);
        return true;
    }

    static FileRead Fail(FileRead code, const std::string& path, const char* why, std::string* reason) {
        if (reason) *reason = path + ": " + why;
        return code;
    }

private:
    static constexpr size_t kGrowth = 1u << 16;

    int fd_ = -1;
    uint64_t size_ = 0;
};

// Reads at most maxBytes; one byte more when refuseLarger is set, so that a
// file that grew since its size was taken is still refused.
FileRead Read(const std::string& path, size_t maxBytes, bool refuseLarger, std::vector<uint8_t>& out,
              std::string* reason) {
    out.clear();
    RegularFile file;
    if (const FileRead opened = file.Open(path, reason); opened != FileRead::kOk) return opened;
    if (refuseLarger && file.Size() > maxBytes)
        return RegularFile::Fail(FileRead::kTooLarge, path, std::strerror(EFBIG), reason);
    if (!file.ReadUpTo(refuseLarger ? maxBytes + 1 : maxBytes, out)) {
        const int error = errno;
        out.clear();
        return RegularFile::Fail(FileRead::kReadError, path, std::strerror(error), reason);
    }
    if (out.size() > maxBytes) {
        out.clear();
        return RegularFile::Fail(FileRead::kTooLarge, path, std::strerror(EFBIG), reason);
    }
    return FileRead::kOk;
}

}  // namespace

FileRead ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string* reason) {
    return Read(path, maxBytes, true, out, reason);
}

FileRead ReadFileHead(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string* reason) {
    return Read(path, maxBytes, false, out, reason);
}

FileRead CheckRegularFile(const std::string& path, std::string* reason) {
    RegularFile file;
    return file.Open(path, reason);
}

}  // namespace ferrolyn
