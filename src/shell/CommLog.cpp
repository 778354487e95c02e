#include "shell/CommLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/Messages.h"

namespace ferrolyn {

CommLog& CommLog::Instance() {
    static CommLog log;
    return log;
}

CommLog::~CommLog() { Close(); }

bool CommLog::OpenFile() {
    // A link planted where the log goes would have the log written over
    // whatever it points at.
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0) file_ = ::fdopen(fd, "ab");
    if (!file_) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    return true;
}

bool CommLog::Open(const std::string& path) {
    on_ = true;
    if (file_) return true;
    path_ = path;
    if (!OpenFile()) {
        ShowMessage("Log file already in use and can't be reopened.");
        return false;
    }
    return true;
}

void CommLog::Rotate() {
    Close();
    // rename replaces an older copy, and a link in its place, without following it.
    ::rename(path_.c_str(), (path_ + ".1").c_str());
    OpenFile();
}

void CommLog::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void CommLog::Write(std::string_view bytes) {
    if (!file_) return;
    if (size_ > 0 && size_ + bytes.size() > rotateBytes_) {
        Rotate();
        if (!file_) return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
    size_ += bytes.size();
}

void OpenLogFile() { CommLog::Instance().Open("ferrolyn4.log"); }

}  // namespace ferrolyn
