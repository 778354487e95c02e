#pragma once
// Opening a file from the file manager while the program runs: the program
// that runs first serves a Unix-domain socket in the user's runtime folder,
// and a later start whose only switch is "-load FILE" hands the file to it
// and ends. Nothing leaves the local machine; the folder is the user's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shell/CommandLine.h"

namespace ferrolyn {

// A start that only names a file to open ("-load FILE" and nothing else):
// what the desktop entry runs. Scripted runs never hand their work away.
bool IsHandOffCommandLine(const CommandLineOptions& options);
// A run that a later start may hand files to: one a user works in, not a
// silent or self-closing script.
bool ServesHandOffs(const CommandLineOptions& options);

// The folder of the socket: $XDG_RUNTIME_DIR, else /tmp/ferrolyn-<uid>/
// (made private to the user). Empty when no safe folder exists.
std::string DefaultInstanceFolder();

// The first program's end of the channel.
class InstanceServer {
public:
    explicit InstanceServer(Clock& clock) : clock_(clock) {}
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Takes the folder's instance lock and listens on its socket. False when
    // another program holds the lock (it serves) or the folder is unusable.
    bool Listen(const std::string& folder);
    bool Listening() const { return listenFd_ >= 0; }

    // Accepts and reads without waiting; returns the files of the requests
    // that arrived whole, each already acknowledged. A request that is too
    // long, malformed or not finished within a few seconds is dropped.
    std::vector<std::string> Poll();

private:
    struct Pending {
        int fd = -1;
        std::string bytes;
        int64_t since = 0;
    };
    void Drop(size_t index);

    Clock& clock_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;
    std::vector<Pending> pending_;
};

// The request line for a file, or nothing when the path cannot travel
// (relative, empty, holding a line break or a NUL, or too long).
std::optional<std::string> HandOffRequest(const std::string& absolutePath);
// The file of a complete request line, or nothing when it is malformed.
std::optional<std::string> ParseHandOffRequest(const std::string& line);

// Hands the file (made absolute against the current folder) to the program
// serving the folder. True only when that program acknowledged it within
// timeoutMs; false when none serves, so the caller opens the file itself.
bool HandOffToRunningInstance(const std::string& folder, const std::string& file, int timeoutMs = 5000);

}  // namespace ferrolyn
