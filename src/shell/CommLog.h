#pragma once
// The communication log "ferrolyn4.log". Once switched on it stays on until
// the program ends; writers skip their lines while the file is not open.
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
    void Close();
    bool LoggingOn() const { return on_; }
    bool IsOpen() const { return file_ != nullptr; }
    void Write(std::string_view bytes);

    CommLog(const CommLog&) = delete;
    CommLog& operator=(const CommLog&) = delete;
    ~CommLog();

private:
    CommLog() = default;
    bool on_ = false;
    std::FILE* file_ = nullptr;
};

// Switches logging on and opens "ferrolyn4.log" in the current directory.
void OpenLogFile();

}  // namespace ferrolyn
