/*
 * Reads whole files with a size cap, and replaces files by writing a temporary file beside the
 * target. The temporary file is flushed and then renamed over the target. Fd owns a descriptor and
 * closes it when it leaves scope. Its release hands the descriptor to an explicit close, so a
 * failing close can be reported. Fail turns the current errno into the reason text and returns
 * false, so callers can return its result directly.
 */
#include "equations/EquationFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ferrolyn {

namespace {

// Must run right after the failing call, because it reads errno here.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// Copying is deleted so that each descriptor is closed exactly once.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // After release, the destructor no longer closes the descriptor.
    int release() { const int f = fd_; fd_ = -1; return f; }

private:
    int fd_;
};

}  // namespace

bool ReadFileWhole(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, std::string* error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Fail(error, "cannot open " + path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Fail(error, "cannot read " + path);
    // Directories, devices and pipes are refused; their st_size says nothing about what a read
    // would return.
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = path + " is not a file";
        return false;
    }
    // Refuses by the stated size first; the loop below still checks, because the file can grow
    // while it is read.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        if (error) *error = path + " is too large (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            return Fail(error, "cannot read " + path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > maxBytes) {
            if (error) *error = path + " is too large";
            return false;
        }
    }
    out = std::move(bytes);
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The temporary file sits in the target's folder, so the rename stays within one filesystem.
    // For example, "data/equation.cfg" gets "data/.equation.cfg.XXXXXX", and mkstemp fills in the
    // Xs.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return Fail(error, "cannot create a file in " + folder.string());
    // Fail reads errno before unlink can change it; the unlink leaves no partial temporary file
    // behind.
    auto discard = [&](const std::string& what) {
        const bool r = Fail(error, what);
        ::unlink(temp.c_str());
        return r;
    };
    std::size_t done = 0;
    // A write may take only part of the buffer, so this loops until every byte is written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard("cannot write " + temp);
        }
        done += static_cast<std::size_t>(n);
    }
    struct stat st {};
    // Keeps the permission bits of an existing target; a new target gets 0644 instead of mkstemp's
    // private mode.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The data is flushed before the rename, so the new name never points at unwritten content.
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) return discard("cannot write " + temp);
    // Release stops the destructor from closing the descriptor a second time; a close error still
    // discards the file.
    if (::close(fd.release()) != 0) return discard("cannot write " + temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) return discard("cannot replace " + path);
    // Flushing the folder makes the rename itself durable; a failure here is ignored and the write
    // still counts as done.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

}  // namespace ferrolyn
