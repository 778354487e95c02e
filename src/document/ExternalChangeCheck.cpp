#include "document/ExternalChangeCheck.h"

#include <sys/stat.h>

#include "base/Messages.h"
#include "platform/PathRules.h"
#include "platform/PathText.h"

namespace ferrolyn {

namespace {

// Whether two names reach the same entry as the kernel resolves them (the
// same name in the same folder), whatever their text.
bool SameName(const std::string& a, const std::string& b) {
    if (a == b) return true;
    HeldName first, second;
    std::string error;
    struct stat x {}, y {};
    return ResolveHeld(a, true, first, error) && ResolveHeld(b, true, second, error) && first.name == second.name &&
           ::fstat(first.folder.Fd(), &x) == 0 && ::fstat(second.folder.Fd(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

}  // namespace

void ExternalChangeCheck::Remember(const std::string& path, const std::optional<FileIdentity>& identity) {
    path_ = path;
    identity_ = identity;
}

void ExternalChangeCheck::Forget() {
    path_.clear();
    identity_.reset();
}

bool ExternalChangeCheck::ChangedSince(const std::string& target) const {
    if (!identity_ || target.empty()) return false;
    const std::optional<FileIdentity> now = FileIdentityOf(target);
    if (!now) return false;
    // The watched file is the one the remembered name leads to now, under
    // whatever name (a link, "dir/../name") the save reaches it: names are
    // compared as the kernel resolves them, by the file they reach. A file
    // that merely took over the inode number of one that was replaced or
    // deleted is another file.
    if (!SameName(target, path_)) {
        const std::optional<FileIdentity> watched = FileIdentityOf(path_);
        if (!watched || !watched->SameFile(*now) || !now->SameFile(*identity_)) return false;
    }
    return *now != *identity_;
}

bool ExternalChangeCheck::MayOverwrite(const std::string& target) const {
    if (!ChangedSince(target)) return true;
    return ShowMessage(FileNameOf(target) + " has been changed by another program since it was opened. Overwrite it?",
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace ferrolyn
