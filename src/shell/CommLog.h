#pragma once
// The communication log "ferrolyn4.log". Once switched on it stays on until
// the program ends; writers skip their lines while the file is not open.
// Only its owner may read it (it holds every value sent), it is never
// written through a symbolic link, and past kRotateBytes the file becomes
// "<name>.1" (replacing the older copy) and a new one starts.
#include <cstdio>
#include <string>
#include <string_view>

namespace ferrolyn {

class CommLog {
public:
    static CommLog& Instance();

    // Opens the file for appending, created when missing, locked against
    // other writers. Logging is switched on even when the open fails; the
    // failure is reported with "Log file already in use and can't be reopened.".
    bool Open(const std::string& path = "ferrolyn4.log");
    static constexpr std::size_t kRotateBytes = 10 * 1024 * 1024;
    // Tests: a smaller size at which the file is rotated.
    void SetRotateBytes(std::size_t bytes) { rotateBytes_ = bytes; }
    void Close();
    bool LoggingOn() const { return on_; }
    bool IsOpen() const { return file_ != nullptr; }
    void Write(std::string_view bytes);

    CommLog(const CommLog&) = delete;
    CommLog& operator=(const CommLog&) = delete;
    ~CommLog();

private:
    CommLog() = default;
    // Opens path_ for appending; false when it cannot (or is a link).
    bool OpenFile();
    void Rotate();

    bool on_ = false;
    std::FILE* file_ = nullptr;
    std::string path_;
    std::size_t size_ = 0;
    std::size_t rotateBytes_ = kRotateBytes;
};

// Switches logging on and opens "ferrolyn4.log" in the current directory.
void OpenLogFile();

}  // namespace ferrolyn
