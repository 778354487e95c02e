#pragma once
// What one user's links, files and folders may make the program do to
// another's. The kernel follows a link in a sticky folder that everyone may
// write only when the link is the follower's own or the folder owner's, and
// refuses to open another user's file there for writing; the program applies
// the same rules itself, at every folder of a path, because it reads links
// and replaces files by rename where the kernel's checks never run.
#include <sys/stat.h>

#include <string>

#include "platform/HeldFolder.h"

namespace ferrolyn {

// Whether a folder is sticky and everyone may write it (the system's
// temporary folder, a shared drop folder).
bool IsSharedStickyFolder(const struct stat& folder);

// The path with the links along it replaced by what they lead to, each link
// judged by the kernel's rule above: at every folder, and at the last name
// too when followLast. False with a message naming the first link that may
// not be followed. A name that does not exist ends the resolving: the rest
// of the path is kept as it is. A path without links comes back unchanged
// (but for repeated slashes and "." parts).
bool ResolveLinks(const std::string& path, bool followLast, std::string& resolved, std::string& error);

// A user's path resolved once: the held folder the last name is in, and
// that name. Every later step names the file relative to the folder.
struct HeldName {
    HeldFolder folder;
    std::string name;
    // The resolved path, for messages only.
    std::string shown;
};

// Resolves path as ResolveLinks does, but folder by folder through
// descriptors (each opened without following a link), so what was judged is
// what is held: a folder renamed or replaced by a link afterwards changes
// nothing. Every folder of the path must exist. False with a message.
bool ResolveHeld(const std::string& path, bool followLast, HeldName& out, std::string& error);

// Whether the entry st (a file or a link), named in the held folder, is
// another user's in a shared sticky folder that the folder's owner did not
// make either: the kernel refuses to open such a file for writing, and the
// program refuses to replace such an entry.
bool IsAnotherUsersEntryInSharedFolder(int folder, const struct stat& st);

// The text of the link name in folder (AT_FDCWD: a path). False with errno.
bool ReadLinkTextAt(int folder, const std::string& name, std::string& text);

// Whether a data file the program would take its defaults from can be
// trusted: a regular file of the user's own or the superuser's that others
// may not write, in a folder of the same owners that others may not write.
// False with the reason (naming the file) when not.
bool IsTrustedDataFile(const std::string& path, std::string& reason);

}  // namespace ferrolyn
