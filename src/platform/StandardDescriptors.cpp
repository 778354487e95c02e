#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ferrolyn {

bool FillClosedStandardDescriptors() {
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open by now, so the new descriptor is this one.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened == fd) continue;
        if (opened < 0 || ::dup2(opened, fd) != fd) ok = false;
        if (opened >= 0) ::close(opened);
    }
    return ok;
}

}  // namespace ferrolyn
