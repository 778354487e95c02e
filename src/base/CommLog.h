#pragma once
// The communication log "ferrolyn4.log". Once switched on it stays on until
// the program ends; writers skip their lines while the file is not open.
// Only its owner may read it (it holds every value sent), it is written only
// into a regular file of the user's own (never through a symbolic link), its
// control bytes are written as visible names, and past kRotateBytes the file becomes
// "<name>.1" (replacing the older copy) and a new one starts.
//
// A transfer logs every frame both ways, tens of thousands of small lines;
// writing each through to the file costs more than the transfer itself. The
// lines are kept in memory and written in large blocks: when the block is
// full, at least once every kFlushMs (a thread of the log's own, so a crash
// loses at most that much), and on Flush and Close.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/OwnLogFile.h"

namespace ferrolyn {

class CommLog {
public:
    static CommLog& Instance();

    // Opens the file for appending, created when missing, locked against
    // other writers. Logging is switched on even when the open fails; the
    // failure is reported with why the file was refused (a link, not a
    // regular file, another user's) or else with "Log file already in use
    // and can't be reopened.".
    bool Open(const std::string& path = "ferrolyn4.log");
    static constexpr std::size_t kRotateBytes = 10 * 1024 * 1024;
    // Tests: a smaller size at which the file is rotated.
    void SetRotateBytes(std::size_t bytes) { rotateBytes_ = bytes; }
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr int kFlushMs = 1000;
    // Writes what is kept, then closes the file (logging stays on).
    void Close();
    bool LoggingOn() const { return on_; }
    bool IsOpen() const;
    void Write(std::string_view bytes);
    // Writes what is kept to the file now.
    void Flush();

    CommLog(const CommLog&) = delete;
    CommLog& operator=(const CommLog&) = delete;
    ~CommLog();

private:
    CommLog() = default;
    // The *Locked members run with mutex_ held.
    // Opens path_ for appending; false when it cannot, with refusal_ set.
    bool OpenFileLocked();
    void FlushLocked();
    void CloseFileLocked();
    void RotateLocked();
    void StopFlusher();

    bool on_ = false;
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string block_;
    std::string path_;
    LogOpen refusal_ = LogOpen::kOk;
    std::size_t size_ = 0;  // the file's size with the block written
    std::size_t rotateBytes_ = kRotateBytes;
    std::thread flusher_;
    std::condition_variable wake_;
    bool stop_ = false;
};

// Switches logging on and opens "ferrolyn4.log" in the current directory.
void OpenLogFile();

}  // namespace ferrolyn
