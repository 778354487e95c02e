#include "base/ExternalChangeCheck.h"

#include <filesystem>

#include "platform/TempFile.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

std::string Normal(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

void ExternalChangeCheck::Remember(const std::string& path, const std::optional<FileIdentity>& identity) {
    path_ = Normal(path);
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
    if (Normal(target) != path_) {
        // Another name counts only for the watched file itself (a link to
        // it): a file that merely took over the inode number of one that
        // was replaced or deleted is another file.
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
