#include "online/ShellCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace ferrolyn {

namespace {

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Frees the spawn attributes and file actions on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool ok = false;

    SpawnSetup() {
        if (posix_spawnattr_init(&attributes) != 0) return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attributes);
            return;
        }
        ok = true;
    }
    ~SpawnSetup() {
        if (!ok) return;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ShellCommand::~ShellCommand() { End(); }

bool ShellCommand::Start(const std::string& commandLine) {
    End();
    SpawnSetup setup;
    if (!setup.ok) return false;
    // The program ignores SIGPIPE and may block signals; a command such as
    // "yes | head -n1" must see them as any shell started from a terminal does.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Its own process group, so that ending it also ends what it started.
    if (posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0 ||
        posix_spawnattr_setsigmask(&setup.attributes, &none) != 0 ||
        posix_spawnattr_setpgroup(&setup.attributes, 0) != 0 ||
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETPGROUP) != 0)
        return false;
    // No window is there to type into; the macro log, the link's sockets
    // and the databases stay with the program.
    if (posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0)
        return false;
    // "--": a command line that begins with "-" is a command, not options of the shell.
    const char* argv[] = {"/bin/sh", "-c", "--", commandLine.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &setup.actions, &setup.attributes, const_cast<char* const*>(argv), environ) != 0)
        return false;
    pid_ = pid;
    return true;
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
    pid_ = -1;
    return true;
}

int ShellCommand::Wait() {
    if (pid_ < 0) return -1;
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, 0);
    while (done < 0 && errno == EINTR) done = ::waitpid(pid_, &raw, 0);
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
