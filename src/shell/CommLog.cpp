#include "shell/CommLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "shell/Messages.h"

namespace ferrolyn {

CommLog& CommLog::Instance() {
    static CommLog log;
    return log;
}

CommLog::~CommLog() { Close(); }

bool CommLog::Open(const std::string& path) {
    on_ = true;
    if (file_) return true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0) file_ = ::fdopen(fd, "ab");
    if (!file_) {
        if (fd >= 0) ::close(fd);
        ShowMessage("Log file already in use and can't be reopened.");
        return false;
    }
    return true;
}

void CommLog::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void CommLog::Write(std::string_view bytes) {
    if (!file_) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
}

void OpenLogFile() { CommLog::Instance().Open("ferrolyn4.log"); }

}  // namespace ferrolyn
