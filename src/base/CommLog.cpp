/*
 * A process-wide communication log. Write makes control bytes visible and buffers them; the buffer
 * is written out when it reaches kBlockBytes, and a background thread also writes it every
 * kFlushMs. Once the file would exceed rotateBytes_ it is rotated to path.1. mutex_ guards all
 * file state, and every Locked method expects the caller to hold it.
 */
#include "base/CommLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/ControlBytes.h"
#include "platform/OwnLogFile.h"
#include "base/Messages.h"

namespace ferrolyn {

CommLog& CommLog::Instance() {
    static CommLog log;
    return log;
}

CommLog::~CommLog() { Close(); }

bool CommLog::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

bool CommLog::OpenFileLocked() {
    int fd = OpenOwnLogFile(path_, true, refusal_);
    // The non-blocking exclusive lock makes the open fail at once, instead of waiting, while
    // another holder keeps the file locked.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
    }
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0) file_ = ::fdopen(fd, "ab");
    if (!file_) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The file is opened for appending, so size_ starts at the existing length and rotation counts
    // what is already in the file.
    size_ = static_cast<std::size_t>(st.st_size);
    return true;
}

bool CommLog::Open(const std::string& path) {
    // on_ is set even when the open below fails.
    on_ = true;
    bool opened = false;
    {
        std::lock_guard lock(mutex_);
        // A log that is already open keeps its path, even when a different one is passed.
        if (file_) return true;
        path_ = path;
        opened = OpenFileLocked();
    }
    // The message box waits with the log unlocked.
    if (!opened) {
        const std::string refused = LogRefusalText(path, refusal_);
        ShowMessage(refused.empty() ? "Log file already in use and can't be reopened." : refused);
        return false;
    }
    // Close joins the flusher, so a later Open starts a new one.
    if (!flusher_.joinable()) {
        stop_ = false;
        flusher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                // The wait releases the mutex. After StopFlusher's notify, one more flush runs
                // before the loop sees stop_ and ends.
                wake_.wait_for(lock, std::chrono::milliseconds(kFlushMs));
                FlushLocked();
            }
        });
    }
    return true;
}

void CommLog::FlushLocked() {
    if (!file_ || block_.empty()) return;
    std::fwrite(block_.data(), 1, block_.size(), file_);
    std::fflush(file_);
    block_.clear();
}

void CommLog::CloseFileLocked() {
    FlushLocked();
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void CommLog::RotateLocked() {
    CloseFileLocked();
    // rename replaces an older copy, and a link in its place, without following it.
    ::rename(path_.c_str(), (path_ + ".1").c_str());
    // If the reopen fails, file_ stays null and later writes are dropped.
    OpenFileLocked();
}

void CommLog::StopFlusher() {
    if (!flusher_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the mutex so the flusher cannot check it and then start waiting after
        // the notify has already gone out.
        stop_ = true;
    }
    wake_.notify_all();
    flusher_.join();
}

void CommLog::Close() {
    // The flusher is stopped before the lock is taken, because it needs mutex_ to finish and could
    // not be joined while this thread held it.
    StopFlusher();
    std::lock_guard lock(mutex_);
    CloseFileLocked();
}

void CommLog::Flush() {
    std::lock_guard lock(mutex_);
    FlushLocked();
}

void CommLog::Write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    const std::string shown = VisibleControlBytes(bytes);
    // The size_ > 0 test keeps a single oversized write in an empty file instead of rotating. For
    // example, with a limit of 1000, a size of 900 and 200 new bytes, the file rotates and the new
    // file starts at 0 before the 200 bytes are added.
    if (size_ > 0 && size_ + shown.size() > rotateBytes_) {
        RotateLocked();
        if (!file_) return;
    }
    block_.append(shown);
    size_ += shown.size();
    if (block_.size() >= kBlockBytes) FlushLocked();
}

void OpenLogFile() { CommLog::Instance().Open("ferrolyn4.log"); }

}  // namespace ferrolyn
