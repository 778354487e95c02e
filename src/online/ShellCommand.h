#pragma once
// A macro's SHELL line: a command line run by the system's command
// interpreter as a child of its own, which the macro waits for without
// holding the window still and can end when the user cancels.
#include <sys/types.h>

#include <string>

namespace ferrolyn {

class ShellCommand {
public:
    ShellCommand() = default;
    // A command still running is ended as End ends it: nothing outlives
    // the wait for it.
    ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    // Runs "/bin/sh -c -- <commandLine>" in a process group of its own,
    // under a small keeper process that leads the group. The command
    // starts with every signal at its default action and none blocked,
    // reads nothing (its input is /dev/null) and inherits no descriptor but
    // standard output and standard error. False when it could not be
    // started.
    //
    // Nothing in the group outlives the program, however the program ends
    // (a signal, SIGKILL, a crash, the OOM killer, a normal exit), jobs the
    // command left running in the background included, and jobs that
    // left the group for a session of their own: the keeper, a subreaper,
    // stays while any of them runs and kills the group and every
    // descendant it adopted when the program is gone.
    bool Start(const std::string& commandLine);
    // True once the child has ended (or none runs); its exit status, or -1
    // when a signal ended it, goes to *status.
    bool Finished(int* status);
    // Waits until the child ends; its status as Finished gives it.
    int Wait();
    // Kills the command, everything in its group and every job the keeper
    // adopted, and waits for it.
    void End();

    // Makes SIGTERM, SIGINT and SIGHUP (a time-out, a service manager, a
    // closed terminal) end every running command's process group before
    // they end the program; signals that were ignored at start stay so.
    // Other ends are seen by the keepers.
    static void EndCommandsWhenEnded();

private:
    // Takes the command's status when it comes within timeoutMs (-1: no
    // bound); false when it has not.
    bool Collect(int timeoutMs, int* status);

    pid_t pid_ = -1;     // the keeper, which leads the group
    int report_ = -1;    // where the keeper sends the command's status
};

}  // namespace ferrolyn
