#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferrolyn {

FileRead ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, std::string* reason) {
    out.clear();
    auto fail = [&](FileRead code) {
        if (reason) *reason = path + ": " + std::strerror(errno);
        out.clear();
        return code;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(FileRead::kCannotOpen);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(FileRead::kReadError);
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return fail(FileRead::kCannotOpen);
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        errno = EFBIG;
        return fail(FileRead::kTooLarge);
    }
    // Read to the end rather than trust the size: the file may grow.
    out.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (out.size() > maxBytes) {
                errno = EFBIG;
                return fail(FileRead::kTooLarge);
            }
            out.resize(out.size() + 4096);
        }
        const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(FileRead::kReadError);
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > maxBytes) {
        errno = EFBIG;
        return fail(FileRead::kTooLarge);
    }
    out.resize(have);
    return FileRead::kOk;
}

}  // namespace ferrolyn
