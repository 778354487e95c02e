#pragma once
// A document's file as the document last read or wrote it, so that a save
// never silently undoes what another program (another copy of this one, a
// script, a file copied over it) wrote there since: a save cannot merge, so
// the user decides whether to overwrite. Saving under another name is no
// conflict; only the file the document came from or was last saved to is
// watched.
#include <optional>
#include <string>

#include "platform/FileIdentity.h"

namespace ferrolyn {

class ExternalChangeCheck {
public:
    // After an open: the identity taken before the file was read, so that a
    // write during the read counts as a change. Nothing known: no check.
    void Remember(const std::string& path, const std::optional<FileIdentity>& identity);
    // After a save: the file as it is now.
    void Remember(const std::string& path) { Remember(path, FileIdentityOf(path)); }
    void Forget();

    // Whether target is the watched file (by name, or the same file under
    // another name) and it was changed or replaced since. A file that has
    // gone holds nothing to lose.
    bool ChangedSince(const std::string& target) const;
    // Whether a save to target may go on: true unless ChangedSince, when
    // "<name> has been changed by another program since it was opened.
    // Overwrite it?" is asked and only Yes goes on. Silent mode prints the
    // question, which is then the reason the save was refused.
    bool MayOverwrite(const std::string& target) const;

private:
    std::string path_;
    std::optional<FileIdentity> identity_;
};

}  // namespace ferrolyn
