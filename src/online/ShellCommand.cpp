#include "online/ShellCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern char** environ;

namespace ferrolyn {

namespace {

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The process groups of the commands running now, for the signal handler:
// plain atomics, since a handler may read nothing else.
constexpr int kGroupSlots = 32;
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
    for (std::atomic<pid_t>& slot : runningGroups) {
        const pid_t group = slot.load();
        if (group > 0) ::kill(-group, SIGKILL);
    }
    // The handler was reset on entry: the signal now ends the program as
    // it would have without one.
    ::raise(signal);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeCommand(pid_t parent, const char* commandLine) {
    // Dies with the program, even when the program is killed outright.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    // Its own process group, so that ending it also ends what it started.
    ::setpgid(0, 0);
    // The program ignores SIGPIPE and may block signals; a command such as
    // "yes | head -n1" must see them as any shell started from a terminal does.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int n = 1; n < NSIG; ++n) ::sigaction(n, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // No window is there to type into; the macro log, the link's sockets
    // and the databases stay with the program.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::dup2(input, 0) < 0) ::_exit(127);
    ::close_range(3, ~0U, 0);
    // "--": a command line that begins with "-" is a command, not options of the shell.
    const char* argv[] = {"/bin/sh", "-c", "--", commandLine, nullptr};
    ::execve("/bin/sh", const_cast<char* const*>(argv), environ);
    ::_exit(127);
}

}  // namespace

ShellCommand::~ShellCommand() { End(); }

bool ShellCommand::Start(const std::string& commandLine) {
    End();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) BecomeCommand(parent, commandLine.c_str());
    // Also here: a signal to the group must reach it before its exec.
    ::setpgid(pid, pid);
    pid_ = pid;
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

bool ShellCommand::Finished(int* status) {
    if (pid_ < 0) {
        if (status) *status = -1;
        return true;
    }
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    while (done < 0 && errno == EINTR) done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == 0) return false;
    if (status) *status = done == pid_ ? ExitStatus(raw) : -1;
    Forget(pid_);
    pid_ = -1;
    return true;
}

int ShellCommand::Wait() {
    if (pid_ < 0) return -1;
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, 0);
    while (done < 0 && errno == EINTR) done = ::waitpid(pid_, &raw, 0);
    Forget(pid_);
    pid_ = -1;
    return done > 0 ? ExitStatus(raw) : -1;
}

void ShellCommand::End() {
    if (pid_ < 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    Wait();
}

}  // namespace ferrolyn
