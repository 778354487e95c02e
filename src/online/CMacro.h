#pragma once
// A macro script: the lines of one ".MAC" file, handed to the terminal one
// executable line at a time. The macro carries out its own lines (comments,
// labels and jumps, the macro log, shell commands) and returns only the
// lines the terminal must run. Also owns the process-wide macro log, into
// which the terminal copies its transcript while logging is on.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace ferrolyn {

// Texts of the macro error codes, by code.
extern const char* const MacroErrorTexts[];
constexpr int kMacroErrorCount = 10;
// No macro comes near this; a larger file is refused before it is read.
constexpr size_t kMaxMacroBytes = size_t{1} << 20;

enum MacroError : int {
    kMacroNoError = 0,
    kMacroOutOfMemory = 1,
    kMacroArgumentOutOfRange = 2,
    kMacroRunning = 3,
    kMacroRecording = 4,
    kMacroFileNotFound = 5,
    kMacroCannotCreate = 6,
    kMacroLabelNotDefined = 7,
    kMacroEndOfFile = 8,
};

enum MacroState : int {
    kMacroIdle = 0,
    kMacroLoaded = 1,
    kMacroRunningState = 2,
    kMacroRecordingState = 3,
    kMacroEnded = 4,
};

// The macro log: one text file for the whole program, open between a LOG
// line that names it and the next LOG line (or the closing of a terminal).
class MacroLog {
public:
    ~MacroLog() { Close(); }
    // Creates or empties the file and writes "Log started <date>\r\n";
    // false when it cannot be created or is refused (a link, not a regular
    // file, another user's: Refusal() says which).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // Writes the bytes, their control bytes as visible names.
    void Write(const std::string& bytes);
    // Why the last Open refused its file; empty when it did not.
    const std::string& Refusal() const { return refusal_; }

private:
    std::FILE* file_ = nullptr;
    std::string refusal_;
};

MacroLog& MacroLogFile();

// Runs a command line through the system's command interpreter and waits
// for it to end; returns its exit status.
using ShellRunner = std::function<int(const std::string& commandLine)>;
// A runner without a window: "/bin/sh -c --", waiting for the command
// (a terminal passes one that keeps its window alive meanwhile).
int RunThroughShell(const std::string& commandLine);

class CMacro {
public:
    // Reads the file and starts the macro. A name without a full stop in its
    // last part also finds "<name>.MAC" or "<name>.mac". A missing or
    // unreadable file, or one whose text encoding is not understood, leaves
    // the macro idle with error 5 (the text says why). SHELL lines go to
    // the runner given (tests pass a recorder).
    CMacro(const std::string& path, CMacro* parent, ShellRunner shell = RunThroughShell);
    virtual ~CMacro() = default;
    CMacro(const CMacro&) = delete;
    CMacro& operator=(const CMacro&) = delete;

    // The next line for the terminal, after carrying out the macro's own
    // lines. Empty at the end of the file (state 4, error 8), after a jump to
    // a missing label (state 4, error 7), when a built-in line failed, and
    // when the pause check (below) answered true: the macro then still runs.
    virtual std::string GetNextLine();
    // 1 handled, 0 not a built-in line, -1 failed.
    virtual int ExecuteBuiltin(const std::string& line);
    virtual std::string GetErrorText() const;

    // 1 loaded becomes 2 running; false with an error code from any state
    // but loaded or running.
    bool Start();
    // Index of the line after the label line, or -1. Names compare without
    // regard to case or to blanks around them. The search wraps once round
    // from the next line; a label on the file's last line is no target.
    int FindLabel(const std::string& label) const;

    // The macro log's LOG line: opens the named file (1) or fails (-1).
    static int OpenLog(const std::string& name);
    static void CloseLog();
    static bool LoggingOn() { return MacroLogFile().IsOpen(); }

    // Asked after each of the macro's own lines; true makes GetNextLine
    // return at once, so that a loop of such lines ("TOP:", "GOTO TOP")
    // lets the caller's window run and its Cancel act.
    void SetPauseCheck(std::function<bool()> due) { pauseDue_ = std::move(due); }
    // True once one of the macro's own lines failed (a LOG that could not
    // open its file: error 6, a jump to a missing label: error 7).
    bool Failed() const { return failed_; }
    // True once for each such failure, for its message.
    bool TakeFailure() {
        const bool fresh = unreported_;
        unreported_ = false;
        return fresh;
    }
    // The file as PLAY named it.
    const std::string& Name() const { return name_; }

    CMacro* Parent() const { return parent_; }
    int State() const { return state_; }
    int ErrorCode() const { return error_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    size_t NextLineIndex() const { return next_; }

private:
    bool Load(const std::string& path);

    std::vector<std::string> lines_;
    CMacro* parent_;
    ShellRunner shell_;
    std::function<bool()> pauseDue_;
    std::string name_;
    // Why the file could not be loaded, when its code's text does not say.
    std::string loadError_;
    bool failed_ = false;
    bool unreported_ = false;
    int state_ = kMacroIdle;
    int error_ = kMacroNoError;
    size_t next_ = 0;
};

// "Log started %s\r\n" with the local time as "%A, %B %d, %Y %H:%M:%S",
// English names whatever the locale.
std::string MacroLogStartLine(std::time_t when);

}  // namespace ferrolyn
