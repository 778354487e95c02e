#pragma once
// A folder of the program's own: made with a name nobody can guess (mode
// 0700), opened at once without following a link, and checked through that
// descriptor to be the user's own, 0700 and empty before anything goes into
// it. From then on files in it are made, opened, renamed and removed only
// relative to the descriptor, so no other user can put a file in it, read
// what is in it, replace a name in it or steer it elsewhere by renaming it
// or its parent. Only the names the program makes in it go when it goes
// (with what SQLite makes beside them); nothing is followed or descended.
#include <functional>
#include <string>
#include <string_view>

#include "platform/HeldFolder.h"

namespace ferrolyn {

// How long a private folder stays unchanged before a later run takes it for
// the leftover of a run that was killed: far beyond any read or save.
constexpr int kStaleFolderSeconds = 600;

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { Remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes "<prefix>XXXXXX" in parent. False with errno; EEXIST when what
    // was opened at the name was not the new folder.
    bool MakeIn(const HeldFolder& parent, std::string_view prefix);
    // Makes "<stem>XXXXXX" in the temporary folder ($TMPDIR when it names an
    // absolute folder, else /tmp), after removing the user's own stale
    // folders of that stem there. False with the reason in error.
    bool Make(const std::string& stem, std::string& error);
    bool Made() const { return folder_.Held(); }
    int Fd() const { return folder_.Fd(); }
    const HeldFolder& Parent() const { return parent_; }
    const HeldFolder& Folder() const { return folder_; }
    // The folder's path as made, for messages; empty before Make.
    const std::string& Path() const { return folder_.Shown(); }
    // A name SQLite (or any library) may open: it resolves through the held
    // descriptor, whatever happens to the folder's path.
    std::string File(const std::string& name) const { return folder_.Through(name); }
    // Removes the names the program makes in such folders, then the folder
    // when it is still the entry it was made as.
    void Remove();

private:
    HeldFolder parent_;
    HeldFolder folder_;
    std::string name_;
};

// The temporary folder: $TMPDIR when it names an absolute folder, else /tmp.
std::string TemporaryFolder();

// Removes the user's own folders "<prefix>XXXXXX" in folder where neither
// the folder nor a file in it changed for minAgeSeconds. Each is opened
// without following a link and judged (owner, mode, age) through that
// descriptor; other users' are left alone, and in the user's own only the
// names the program makes are removed.
void RemoveStalePrivateFolders(const HeldFolder& folder, std::string_view prefix, int minAgeSeconds);
void RemoveStalePrivateFolders(const std::string& folder, std::string_view prefix, int minAgeSeconds);
// Calls visit with every name in the held folder but "." and "..", listed
// first and visited after, so visit may remove them.
void ForEachName(int folder, const std::function<void(const char*)>& visit);
// Removes the folder name in parent when that entry is still the held one.
void RemoveEntryIfHeld(int parent, const std::string& name, int held);
// Six letters and digits from the kernel's random source: a name nobody can guess.
std::string UnguessableLetters();
// Whether rest is six letters and digits, as the temporary names end.
bool EndsInTempLetters(std::string_view rest);

}  // namespace ferrolyn
