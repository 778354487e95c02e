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

    // Runs "/bin/sh -c -- <commandLine>". The child starts with every
    // signal at its default action and none blocked, reads nothing (its
    // input is /dev/null), and inherits no descriptor but standard output
    // and standard error. False when it could not be started.
    bool Start(const std::string& commandLine);
    // True once the child has ended (or none runs); its exit status, or -1
    // when a signal ended it, goes to *status.
    bool Finished(int* status);
    // Waits until the child ends; its status as Finished gives it.
    int Wait();
    // Kills the child and everything it started, and waits for it.
    void End();

private:
    pid_t pid_ = -1;
};

}  // namespace ferrolyn
