#include "platform/HeldFolder.h"

#include <fcntl.h>
#include <unistd.h>

namespace ferrolyn {

bool HeldFolder::Open(const std::string& path) {
    HeldDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder the user may pass through but not list is still a folder to
    // work in.
    if (!fd) fd = HeldDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return false;
    fd_ = std::move(fd);
    shown_ = path;
    return true;
}

HeldFolder HeldFolder::Dup() const {
    return HeldFolder(HeldDescriptor(fd_ ? ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0) : -1), shown_);
}

std::string HeldFolder::ShownFile(const std::string& name) const {
    if (shown_.empty() || shown_ == ".") return name;
    return shown_ == "/" ? "/" + name : shown_ + "/" + name;
}

std::string HeldFolder::Through(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(fd_.Get()) + "/" + name;
}

void HeldFolder::Sync() const {
    // The held descriptor may be a path-only one, which cannot be flushed.
    HeldDescriptor dir(::openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.Get());
}

}  // namespace ferrolyn
