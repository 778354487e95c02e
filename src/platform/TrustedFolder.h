#pragma once
// Folders the program takes what it obeys from (its options, the templates
// every document starts from) are used only when nobody but the user and the
// superuser could have put anything there, as OpenSSH's StrictModes and
// git's safe.directory judge: the superuser started with another user's HOME
// must not be steered by that user's files. A folder is reached once, one
// name at a time from "/", each folder judged through the descriptor it was
// opened as, and then held: whatever is later renamed or swapped on the way,
// the program keeps to the folder it judged.
#include <string>

#include "platform/Descriptor.h"

namespace ferrolyn {

struct TrustedFolder {
    HeldDescriptor folder;  // the folder, when it exists and can be trusted
    std::string refusal;    // when it cannot: which folder on the way, and why
    bool missing = false;   // a level of it does not exist (and was not to be made)
    bool untrusted = false; // the refusal is another user's say on the way, not a fault
};

// Opens the absolute path's folder. Every folder from "/" down must be the
// user's own or the superuser's, and others may not write it (a group that
// holds no user but the owner is the owner's); above the last,
// a folder that is sticky and the superuser's (the system's temporary folder)
// passes, as nobody can rename another's entry there. A link on the way is
// followed only when it is the user's own or the superuser's. With make, the
// levels that do not exist are made, the user's own and closed to others.
TrustedFolder OpenTrustedFolder(const std::string& path, bool make);

// Opens name in a held trusted folder without following a link or waiting
// on a FIFO, and judges the file by that descriptor: a regular file of the
// user's own or the superuser's that others may not write. An empty
// descriptor when not: reason names shown (the file's path) and why,
// missing says whether there is no such name at all.
HeldDescriptor OpenTrustedFile(const HeldDescriptor& folder, const std::string& name, const std::string& shown,
                               std::string& reason, bool& missing);

}  // namespace ferrolyn
