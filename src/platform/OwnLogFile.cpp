/*
 * Opens a log without following a final link and without waiting, then checks the opened
 * descriptor itself: it must be regular, owned by the effective user, and have one link. Only
 * after that is it emptied when not appending. When the open fails, lstat of the path tells a
 * link, a non-regular entry or another owner's file apart from other failures. The descriptor is
 * closed on every refusal.
 */
#include "platform/OwnLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ferrolyn {

int OpenOwnLogFile(const std::string& path, bool append, LogOpen& why) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    struct stat st {};
    if (fd < 0) {
        // A FIFO without a reader refuses a writer that does not wait.
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) why = LogOpen::kLink;
            else if (!S_ISREG(st.st_mode)) why = LogOpen::kNotRegular;
            // Another user's file that this user may not write is theirs,
            // not a log another run holds.
            else if (st.st_uid != ::geteuid()) why = LogOpen::kOtherOwner;
            else why = LogOpen::kCannotOpen;
        } else {
            why = LogOpen::kCannotOpen;
        }
        return -1;
    }
    why = LogOpen::kOk;
    // The checks run on the open descriptor, so they judge the very file that would be written
    // even if the name changed meanwhile. Truncation comes last, so a refused file keeps its
    // content.
    if (::fstat(fd, &st) != 0) why = LogOpen::kCannotOpen;
    else if (!S_ISREG(st.st_mode)) why = LogOpen::kNotRegular;
    else if (st.st_uid != ::geteuid()) why = LogOpen::kOtherOwner;
    else if (st.st_nlink > 1) why = LogOpen::kHardLink;
    else if (!append && ::ftruncate(fd, 0) != 0) why = LogOpen::kCannotOpen;
    if (why != LogOpen::kOk) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives text for the four refusals; kOk and kCannotOpen fall to the empty default.
std::string LogRefusalText(const std::string& path, LogOpen why) {
    switch (why) {
    case LogOpen::kLink:
        return "The log file " + path + " is a symbolic link. A log is not written through a link; remove the link "
               "or choose another name.";
    case LogOpen::kNotRegular:
        return "The log file " + path + " is not a regular file (a FIFO, device or folder). Remove it or choose "
               "another name.";
    case LogOpen::kOtherOwner:
        return "The log file " + path + " belongs to another user and is not written. Remove it or choose another "
               "name.";
    case LogOpen::kHardLink:
        return "The log file " + path + " has other names (hard links) and is not written. Remove it or choose "
               "another name.";
    default: return {};
    }
}

}  // namespace ferrolyn
