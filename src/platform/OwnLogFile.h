#pragma once
// Opening a log for writing. A log receives what the controller and the
// user typed, so it is written only into a regular file of the user's own:
// never through a symbolic link (it would be written over whatever the link
// points at), never into a FIFO or device (the open would wait for a reader
// for good), never into a file another user made for the log to fill, and
// never into a file with a second name: another user can give the user's
// own file (a password file, for the superuser) a name in a shared folder.
#include <string>

namespace ferrolyn {

enum class LogOpen { kOk, kCannotOpen, kLink, kNotRegular, kOtherOwner, kHardLink };

// A descriptor open for writing (appending when append, else emptied once
// the file has passed the checks), or -1 with why. The file is created 0600
// when missing. The descriptor does not block.
int OpenOwnLogFile(const std::string& path, bool append, LogOpen& why);

// The message that says why the log at path was not opened; empty for kOk
// and kCannotOpen, which the callers word themselves.
std::string LogRefusalText(const std::string& path, LogOpen why);

}  // namespace ferrolyn
