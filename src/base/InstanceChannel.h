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
#include "base/CommandLine.h"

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

    // Takes the folder's instance lock: this program will serve, and starts
    // that find the lock held wait for it to listen instead of starting a
    // program of their own. False when another program holds the lock (it
    // serves or is starting) or the folder is unusable.
    bool Claim(const std::string& folder);
    bool Claimed() const { return lockFd_ >= 0; }
    // The last Claim failed because another program holds the lock.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // Listens on the claimed folder's socket. False when nothing is claimed
    // or the socket cannot be made (the lock is then given up).
    bool Listen();
    // Claim and Listen at once.
    bool Listen(const std::string& folder) { return Claim(folder) && Listen(); }
    bool Listening() const { return listenFd_ >= 0; }

    // A file handed over, with the desktop's start-up notification of the
    // start that handed it (empty when it had none): the program that
    // shows the file completes it.
    struct Handed {
        std::string file;
        std::string startupId;
    };
    // Accepts and reads without waiting; returns the requests that arrived
    // whole, each already acknowledged. A request that is too long,
    // malformed or not finished within a few seconds is dropped.
    std::vector<Handed> PollHanded();
    // The files of PollHanded.
    std::vector<std::string> Poll();

private:
    struct Pending {
        int fd = -1;
        std::string bytes;
        int64_t since = 0;
    };
    void Drop(size_t index);

    Clock& clock_;
    std::string folder_;
    int lockFd_ = -1;
    bool heldElsewhere_ = false;
    int listenFd_ = -1;
    std::string socketPath_;
    std::vector<Pending> pending_;
};

// The request line for a file, or nothing when the path cannot travel
// (relative, empty, holding a line break or a NUL, or too long).
std::optional<std::string> HandOffRequest(const std::string& absolutePath);
// The file of a complete request line, or nothing when it is malformed.
std::optional<std::string> ParseHandOffRequest(const std::string& line);

// The line that passes the desktop's start-up notification id along with
// a request ("startup ID\n" before the "load" line), or nothing when the id
// cannot travel (empty, longer than 256 bytes, or holding a blank or a
// control byte).
std::optional<std::string> StartupIdLine(const std::string& startupId);

// What came of handing a file over.
enum class HandOff {
    Done,         // the serving program acknowledged the file
    NoServer,     // none listens (or it did not answer in time)
    CannotServe,  // it never can: the name cannot travel, or the serving program is stopped
};

// Hands the file (made absolute against the current folder) to the program
// serving the folder, with the start's startup notification id when it has
// one (a program of an earlier version, which knows no id, gets the file
// without it). Done only when that program acknowledged it within
// timeoutMs; otherwise the caller opens the file itself.
HandOff HandOffFile(const std::string& folder, const std::string& file, int timeoutMs = 5000,
                    const std::string& startupId = {});
// HandOffFile(...) == HandOff::Done.
bool HandOffToRunningInstance(const std::string& folder, const std::string& file, int timeoutMs = 5000,
                              const std::string& startupId = {});

// What the desktop's start does with its file when files are opened several
// at once, each by a start of its own: the first start to claim the folder
// serves (true from Claimed() on `server`, false returned), and every other
// one hands its file over, waiting for the claimed program to listen, up to
// waitMs in all. True when the file was handed over. False with nothing
// claimed when none serves within the wait: the caller then runs alone. A
// hand-over that can never succeed (a name that cannot travel, a serving
// program that is stopped) is not waited for.
bool HandOffOrClaim(InstanceServer& server, const std::string& folder, const std::string& file, int waitMs,
                    const std::string& startupId = {});

}  // namespace ferrolyn
