#pragma once
// The program's own command-line switches, so that a script can open or
// create a configuration, point it at a controller, connect, save it
// elsewhere and quit, with messages on standard output.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrolyn {

struct CommandLineOptions {
    std::string loadPath;
    std::string ipText;
    std::string playArgument;
    std::string savePath;
    bool connect = false;
    bool close = false;
    bool silent = false;
};

// Reads the switches from the arguments after the program name. Each switch
// that takes an argument takes the next element whole (so a quoted path
// with blanks arrives as one); as the last element its argument is empty.
// Switches are case-sensitive; "help" and unknown words are skipped.
CommandLineOptions ParseOwnCommandLine(const std::vector<std::string>& args);
CommandLineOptions ParseOwnCommandLine(int argc, const char* const* argv);

// The address of "-ip": dotted IPv4 when the text holds a '.', otherwise a
// hexadecimal number of up to eight digits (an optional "0x" in front).
// Held with the first octet in the high byte. Unreadable text gives
// 0xFFFFFFFF, which the caller refuses like 0.
uint32_t ParseIpArgument(const std::string& text);

// "Invalid IP address of <text as typed>; no controller is dialled, and the
// document keeps e.f.g.h\r\n".
std::string InvalidIpAddressLine(const std::string& typed, uint32_t current);

// What carrying out the switches needs from the application and its last
// configuration document.
class CommandLineHost {
public:
    virtual ~CommandLineHost() = default;
    // Opens the file through the document manager; false when it failed.
    virtual bool OpenDocument(const std::string& path) = 0;
    // File New of a configuration document.
    virtual bool NewDocument() = 0;
    // Makes the configuration document opened last the target; false when
    // there is none.
    virtual bool SelectTarget() = 0;
    virtual uint32_t GetIPAddress() = 0;
    virtual void SetIPAddress(uint32_t address) = 0;
    // The quiet check of the link ("HI").
    virtual bool EnsureOnline() = 0;
    // Drops the link without a word to the controller it reached.
    virtual void DropLink() = 0;
    // True when the link came back online.
    virtual bool ReopenLink() = 0;
    virtual bool SaveAs(const std::string& path) = 0;
    // Closes the main window as the user's Exit does.
    virtual void CloseMainWindow() = 0;
    // Opens or activates the target's terminal and plays the macro there.
    // True when the terminal took the line: `then` runs later, once, with a
    // host that is still valid then and whether the macro started and ran
    // to its end with no line failing. False: no terminal, and `then` is
    // never called.
    virtual bool PlayMacro(const std::string& argument, std::function<void(CommandLineHost&, bool ok)> then) {
        (void)argument;
        (void)then;
        return false;
    }
    // The exit status of a step that failed after the actions returned.
    virtual void ReportLateStatus(int status) { (void)status; }
    // Where the target's link leads ("10.0.0.5", "COM3"), for a failed
    // connect's reason; empty when unknown.
    virtual std::string LinkName() { return {}; }
    // Why the played macro did not run to its end (the failing line and
    // its answer, or that it was cancelled); empty when unknown. A macro
    // that went on through its last line after a line failed gives
    // kPlayRanToEnd followed by the reason. Asked in the macro's
    // continuation.
    virtual std::string PlayFailure() { return {}; }
};

// Starts PlayFailure() when every line of the macro ran, a failed one too.
constexpr const char* kPlayRanToEnd = "ran to its end, but ";

// The exit status of a run whose switches failed or did nothing: the first
// such step decides. Scripts read these, so they never change.
constexpr int kExitStartFailed = 1;
constexpr int kExitLoadFailed = 2;
constexpr int kExitConnectFailed = 3;
constexpr int kExitSaveFailed = 4;
constexpr int kExitPlayFailed = 5;
// A command's exception ended the step that was running.
constexpr int kExitCommandFailed = 6;

// Carries the switches out in their fixed order; 0, or the status of the
// first step that failed. The invalid-address line goes to `out` whatever
// the message mode, and so does a one-line reason for a step that failed
// without printing a message of its own.
int RunCommandLineActions(const CommandLineOptions& options, CommandLineHost& host, std::FILE* out = stdout);

}  // namespace ferrolyn
