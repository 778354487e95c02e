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
    // A child still running is ended: nothing outlives the wait for it.
    ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    // Runs "/bin/sh -c -- <commandLine>" in a process group of its own. The
    // child starts with every signal at its default action and none
    // blocked, reads nothing (its input is /dev/null), inherits no
    // descriptor but standard output and standard error, and is killed
    // when the program ends. False when it could not be started.
    bool Start(const std::string& commandLine);
    // True once the child has ended (or none runs); its exit status, or -1
    // when a signal ended it, goes to *status.
    bool Finished(int* status);
    // Waits until the child ends; its status as Finished gives it.
    int Wait();
    // Kills the child and everything it started, and waits for it.
    void End();

    // Makes SIGTERM, SIGINT and SIGHUP (a time-out, a service manager, a
    // closed terminal) end every running command's process group before
    // they end the program; signals that were ignored at start stay so.
    // A command dies with the program in any case: each child asks the
    // kernel for SIGKILL when its parent goes.
    static void EndCommandsWhenEnded();

private:
    pid_t pid_ = -1;
};

}  // namespace ferrolyn
