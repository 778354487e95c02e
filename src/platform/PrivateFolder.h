#pragma once
// A folder of the program's own in the temporary folder: made by mkdtemp
// (mode 0700, a name nobody can guess), so no other user can put a file in
// it, read what is in it or replace a name in it. It goes, with the files
// in it, when the object goes.
#include <string>
#include <string_view>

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

    // Makes the folder "<stem>XXXXXX" in $TMPDIR (when it names an absolute
    // folder) or /tmp. False, with the reason in error, when it cannot be
    // made. A folder made before is removed first, and so are the user's
    // own stale folders of that stem.
    bool Make(const std::string& stem, std::string& error);
    bool Made() const { return !path_.empty(); }
    // The folder, without a trailing "/"; empty before Make.
    const std::string& Path() const { return path_; }
    // "<folder>/<name>".
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Removes the files in the folder and the folder itself.
    void Remove();

private:
    std::string path_;
};

// The temporary folder: $TMPDIR when it names an absolute folder, else /tmp.
std::string TemporaryFolder();

// Makes "<parent>/<stem>XXXXXX" with mkdtemp: its path, or empty with errno.
std::string MakeFolderIn(const std::string& parent, const std::string& stem);
// Removes a folder of the program's own and the files in it (it holds
// files only).
void RemoveFolderWithFiles(const std::string& folder);
// Removes the user's own folders "<prefix>XXXXXX" in folder (files only in
// them) where neither the folder nor a file in it changed for minAgeSeconds;
// other users' are left alone.
void RemoveStalePrivateFolders(const std::string& folder, std::string_view prefix, int minAgeSeconds);
// Whether rest is six letters and digits, as the temporary names end.
bool EndsInTempLetters(std::string_view rest);

}  // namespace ferrolyn
