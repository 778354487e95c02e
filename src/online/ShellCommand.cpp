#include "online/ShellCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

extern char** environ;

namespace ferrolyn {

namespace {

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The process groups of the commands' keepers still alive, for the signal
// handler: plain atomics, since a handler may read nothing else.
constexpr int kGroupSlots = 64;
std::atomic<pid_t> runningGroups[kGroupSlots];

void Remember(pid_t group) {
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group)) return;
    }
}

void Forget(pid_t group) {
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t mine = group;
        if (slot.compare_exchange_strong(mine, 0)) return;
    }
}

void EndGroupsAndDie(int signal) {
    // Each keeper ends what it adopted as well as its group; killing the
    // group from here would leave a job that made a session of its own.
    for (std::atomic<pid_t>& slot : runningGroups) {
        const pid_t group = slot.load();
        if (group > 0) ::kill(group, SIGTERM);
    }
    // The handler was reset on entry: the signal now ends the program as
    // it would have without one.
    ::raise(signal);
}

// Only the program holds the writing end: when the program is gone, however
// it ended (SIGKILL, a crash, the OOM killer, a normal exit), every keeper
// reads the end of the pipe.
struct Lifeline {
    int read = -1;
    int write = -1;
    pid_t owner = 0;
};

std::mutex stateLock;
Lifeline lifeline;
// Keepers whose command has ended but whose group may still run jobs the
// command left in the background; reaped once they end.
std::vector<pid_t> lingering;

bool OpenLifeline() {
    const pid_t self = ::getpid();
    if (lifeline.owner == self) return true;
    // A forked copy of the program has its parent's pipe, which the parent
    // still holds, and its parent's keepers, which are not its own.
    if (lifeline.owner != 0) {
        ::close(lifeline.read);
        ::close(lifeline.write);
        lifeline = {};
        lingering.clear();
        for (std::atomic<pid_t>& slot : runningGroups) slot.store(0);
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    lifeline = {ends[0], ends[1], self};
    return true;
}

void ReapLingering() {
    std::erase_if(lingering, [](pid_t keeper) {
        if (::waitpid(keeper, nullptr, WNOHANG) == 0) return false;
        Forget(keeper);
        return true;
    });
}

// Closes every descriptor from 3 up but the ones given (ascending).
void CloseAllBut(std::initializer_list<int> keep) {
    unsigned from = 3;
    for (int fd : keep) {
        if (fd < 3) continue;
        if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

void AllSignalsByDefault() {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int n = 1; n < NSIG; ++n) ::sigaction(n, &byDefault, nullptr);
}

// From here on only async-signal-safe calls: the program that forked may
// have other threads.

// The signals a keeper takes through its signalfd.
sigset_t KeeperSignals() {
    sigset_t watched;
    sigemptyset(&watched);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&watched, s);
    return watched;
}

// Kills every process descending from the keeper and reaps it. A job that
// made a session or group of its own is out of reach of the group's kill,
// but the keeper is a subreaper: whatever loses its parent comes to it, so
// killing the keeper's children until none is left takes every generation.
void EndDescendants() {
    char path[64] = "/proc/self/task/";
    char* end = path + 16;
    char digits[16];
    int n = 0;
    for (pid_t self = ::getpid(); self > 0; self /= 10) digits[n++] = static_cast<char>('0' + self % 10);
    while (n > 0) *end++ = digits[--n];
    const char tail[] = "/children";
    for (const char c : tail) *end++ = c;
    for (;;) {
        pid_t killed[256];
        int count = 0;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char text[4096];
            ssize_t got;
            pid_t pid = 0;
            while ((got = ::read(fd, text, sizeof text)) > 0) {
                for (ssize_t i = 0; i < got; ++i) {
                    if (text[i] >= '0' && text[i] <= '9') {
                        pid = pid * 10 + (text[i] - '0');
                    } else if (pid > 0) {
                        ::kill(pid, SIGKILL);
                        if (count < 256) killed[count++] = pid;
                        pid = 0;
                    }
                }
            }
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                if (count < 256) killed[count++] = pid;
            }
            ::close(fd);
        }
        // Without the list, the group is all that can be reached.
        if (fd < 0) ::kill(-::getpgrp(), SIGKILL);
        // Each one's children are the keeper's once it has been reaped.
        for (int i = 0; i < count; ++i)
            while (::waitpid(killed[i], nullptr, 0) < 0 && errno == EINTR) {
            }
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (count == 0 || fd < 0) return;
    }
}

// The command: the system's command interpreter in the keeper's group.
[[noreturn]] void BecomeCommand(pid_t keeper, const char* commandLine) {
    // A keeper killed outright takes its command along.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper) ::_exit(127);
    // The program ignores SIGPIPE and may block signals; a command such as
    // "yes | head -n1" must see them as any shell started from a terminal does.
    AllSignalsByDefault();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The macro log, the link's sockets and the databases stay with the
    // program; the keeper's pipes stay with the keeper.
    ::close_range(3, ~0U, 0);
    // "--": a command line that begins with "-" is a command, not options of the shell.
    const char* argv[] = {"/bin/sh", "-c", "--", commandLine, nullptr};
    ::execve("/bin/sh", const_cast<char* const*>(argv), environ);
    ::_exit(127);
}

// The keeper: leads a process group of its own, runs the command in it and
// reports the command's status through `report`. It stays while anything
// the command started is left (orphans are handed to it, and it reaps
// them), and kills its whole group, itself included, when the program is
// gone or a signal would have ended it. A command cannot outlive the
// program by being left behind by an interpreter that has returned.
[[noreturn]] void Keep(int lifelineEnd, int report, const char* commandLine) {
    ::setpgid(0, 0);
    const auto endGroup = [] {
        EndDescendants();
        ::kill(-::getpid(), SIGKILL);
        ::_exit(127);
    };
    AllSignalsByDefault();
    const sigset_t watched = KeeperSignals();
    ::sigprocmask(SIG_SETMASK, &watched, nullptr);
    // No window is there to type into.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::dup2(input, 0) < 0) endGroup();
    CloseAllBut({std::min(lifelineEnd, report), std::max(lifelineEnd, report)});
    const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) endGroup();

    const pid_t keeper = ::getpid();
    const pid_t command = ::fork();
    if (command == 0) BecomeCommand(keeper, commandLine);
    if (command < 0) endGroup();
    for (;;) {
        pollfd watch[2] = {{lifelineEnd, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            endGroup();
        }
        if (watch[0].revents) endGroup();
        signalfd_siginfo info;
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            if (info.ssi_signo != SIGCHLD) endGroup();
        for (;;) {
            int raw = 0;
            const pid_t ended = ::waitpid(-1, &raw, WNOHANG);
            if (ended == command && report >= 0) {
                (void)!::write(report, &raw, sizeof raw);
                ::close(report);
                report = -1;
            }
            if (ended > 0) continue;
            if (ended < 0 && errno == ECHILD) ::_exit(0);
            break;
        }
    }
}

}  // namespace

ShellCommand::~ShellCommand() { End(); }

bool ShellCommand::Start(const std::string& commandLine) {
    End();
    const std::lock_guard<std::mutex> hold(stateLock);
    if (!OpenLifeline()) return false;
    ReapLingering();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    // Blocked across the fork: a SIGTERM that comes before the keeper has
    // its signalfd waits for it instead of running the program's handler
    // in the keeper.
    const sigset_t watched = KeeperSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &watched, &before);
    const pid_t pid = ::fork();
    if (pid == 0) Keep(lifeline.read, report[1], commandLine.c_str());
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return false;
    }
    // Also here: a signal to the group must reach it before the keeper
    // has made it.
    ::setpgid(pid, pid);
    pid_ = pid;
    report_ = report[0];
    Remember(pid);
    return true;
}

void ShellCommand::EndCommandsWhenEnded() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // Ignored on purpose by whoever started the program (nohup): kept.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction ending = {};
        ending.sa_handler = EndGroupsAndDie;
        ending.sa_flags = SA_RESETHAND;
        sigemptyset(&ending.sa_mask);
        ::sigaction(signal, &ending, nullptr);
    }
}

bool ShellCommand::Finished(int* status) { return Collect(0, status); }

int ShellCommand::Wait() {
    int status = -1;
    Collect(-1, &status);
    return status;
}

bool ShellCommand::Collect(int timeoutMs, int* status) {
    if (status) *status = -1;
    if (pid_ < 0) return true;
    pollfd watch = {report_, POLLIN, 0};
    int ready = ::poll(&watch, 1, timeoutMs);
    while (ready < 0 && errno == EINTR) ready = ::poll(&watch, 1, timeoutMs);
    if (ready == 0) return false;
    int raw = 0;
    ssize_t got = ::read(report_, &raw, sizeof raw);
    while (got < 0 && errno == EINTR) got = ::read(report_, &raw, sizeof raw);
    if (status && got == static_cast<ssize_t>(sizeof raw)) *status = ExitStatus(raw);
    // Nothing read: the keeper was killed (the OOM killer may choose it)
    // before the command ended. What it kept goes now; the keeper is still
    // an unreaped child, so its group's id cannot have passed to another.
    if (got != static_cast<ssize_t>(sizeof raw)) ::kill(-pid_, SIGKILL);
    ::close(report_);
    report_ = -1;
    // The keeper stays while jobs the command left in the background run.
    const std::lock_guard<std::mutex> hold(stateLock);
    lingering.push_back(pid_);
    pid_ = -1;
    ReapLingering();
    return true;
}

void ShellCommand::End() {
    if (pid_ < 0) return;
    // The keeper ends its group and every job it adopted; one that does not
    // answer (stopped, say) is killed with its group.
    const int keeper = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    ::kill(pid_, SIGTERM);
    pollfd watch = {keeper, POLLIN, 0};
    int ready = keeper < 0 ? 0 : ::poll(&watch, 1, 2000);
    while (ready < 0 && errno == EINTR) ready = ::poll(&watch, 1, 2000);
    if (ready <= 0) ::kill(-pid_, SIGKILL);
    if (keeper >= 0) ::close(keeper);
    pid_t done = ::waitpid(pid_, nullptr, 0);
    while (done < 0 && errno == EINTR) done = ::waitpid(pid_, nullptr, 0);
    Forget(pid_);
    ::close(report_);
    report_ = -1;
    pid_ = -1;
}

}  // namespace ferrolyn
