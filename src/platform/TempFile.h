#pragma once
// The one door through which the program writes a file: every save, pulled
// file, option file, migration copy, backup and seeded template. A file is
// built and put in place only when complete: the target is replaced in one
// rename, so it is either the old file or the whole new one. Until Commit
// succeeds the destructor removes what was built.
//
// The new file, and every file SQLite makes for it ("-journal", "-wal"),
// is built inside a private folder (".ferrolyn-save-XXXXXX", mode 0700,
// see PrivateFolder) in the target's folder, so nothing another user or an
// old run put there can join it; the finished file is renamed out of it and
// the folder removed. The target's folder and the private folder are held
// open from the start: every step names files relative to them. Such a folder that has not changed for a while is the
// leftover of a save that never finished, and the next save in that folder
// removes it; nothing else is ever removed as a leftover.
//
// The replaced file stays its owner's: the new file gets the old one's
// owner, group and mode. Where the saver may not give it those (another
// user's file), where other names share the file (hard links) and where the
// folder cannot take a new file but the file itself is writable, the new
// contents are written into the file itself, behind a complete copy of the
// old contents ("NAME.old-XXXXXX" beside it, given the file's owner, or in
// the temporary folder when its own folder is closed) that goes once the new
// contents are on disk.
//
// Links are followed only as the kernel follows them for opening, at every
// folder of the path as at its last name: in a sticky folder that everyone
// may write (the system's temporary folder, a shared drop folder), a link is
// followed only when its owner is the saver or the folder's owner, so a link
// another user planted never steers a save. Another user's file in such a
// folder is not written. A name the program makes itself (TargetName::Own)
// is never followed as a link at all: a file or link there is replaced by
// rename; another user's entry in such a folder refuses the step.
//
// A save leaves no side file at the target that does not belong to the
// saved file: the saver's own stale "NAME-journal", "NAME-wal" and
// "NAME-shm" are removed, another user's refuse the save with their name.
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/PathRules.h"
#include "platform/PathText.h"
#include "platform/PrivateFolder.h"

namespace ferrolyn {

// Whose name the target is: one the user chose (a link there is followed as
// above) or one the program makes itself (never followed).
enum class TargetName { Chosen, Own };

class TempFile {
public:
    // Called at every step of this file's save that changes something on
    // disk, so a test can end the process there.
    using StepHook = std::function<void(const char* step)>;

    explicit TempFile(StepHook hook = {}, TargetName name = TargetName::Chosen)
        : stepHook_(std::move(hook)), name_(name) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A private folder untouched for this long belongs to a save that never
    // finished.
    static constexpr int kStaleSeconds = kStaleFolderSeconds;

    // Creates a file in a private folder in the target's folder with a copy
    // of source's bytes; source must be a regular file. False with the
    // reason in Error(). A target that is a symbolic link stands for the
    // file it points at, unless the link may not be followed (above) or the
    // name is the program's own. The target's path is resolved here, once:
    // its folder is held from now on, whatever happens to its path.
    bool CreateCopy(const std::string& source, const std::string& target);
    // Creates the file holding the given bytes.
    bool CreateWithBytes(const void* data, size_t size, const std::string& target);
    // The new file's name for SQLite or any library that opens by name: it
    // resolves through the private folder's descriptor ("/proc/self/fd/N/new").
    const std::string& Path() const { return path_; }
    // Where the new file is, for messages.
    std::string ShownPath() const;

    // Flushes the file to disk and puts it in place of the target (above),
    // then flushes the folder. False with the reason; the target then holds
    // its old contents.
    bool Commit();
    // Removes the file and its private folder now.
    void Discard();

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    // Resolves target into the held folder and name; false with the reason.
    bool Reach(const std::string& target);
    // Whether the target may be written at all (above); false with the reason.
    bool MayWriteTarget();
    // Removes the saver's own side files of the target; false naming another user's.
    bool ClearSideFiles();
    // An empty file in a new private folder beside the target (or in the
    // temporary folder when only the target itself can be written); its
    // descriptor, or -1 with the reason.
    int CreateBeside();
    bool CommitInPlace(int targetFd, const struct stat& old);
    // The old contents under "NAME.old-XXXXXX" (a name nobody can guess,
    // made anew where one exists), flushed; false with the reason.
    // ownersCopy tells whether the copy could be given the file's owner.
    bool KeepOldContents(int targetFd, const struct stat& old, std::string& keptName, bool& ownersCopy);

    HeldName target_;
    PrivateFolder folder_;
    std::string path_;
    std::string error_;
    bool stagedAway_ = false;
    StepHook stepHook_;
    TargetName name_;
};

bool IsRegularFile(const std::string& path);
// The file a write to path may change: path itself, or the file that the
// links along path lead to when each of them may be followed. False with a
// message naming the link that may not be followed.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error);
// ResolveWriteTarget's file, or path itself when a link may not be followed.
std::string SaveTarget(const std::string& path);
// Removes the saver's own regular files in folder whose names match and
// that have not changed for minAgeSeconds; other users' are left alone.
void RemoveStaleFiles(const std::string& folder, const std::function<bool(std::string_view name)>& matches,
                      int minAgeSeconds);
// Removes the saver's own private folders (above) in target's folder that
// have not changed for minAgeSeconds, with what is in them.
void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds);

// The whole replacement in one call: the bytes, or a copy of the regular
// file source, put in place of path as Commit does. False with the reason.
// The hook, when set, is the file's step hook (above).
bool ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, std::string& error,
                          const TempFile::StepHook& hook = {});
bool ReplaceFileWithCopy(const std::string& source, const std::string& path, std::string& error,
                         TargetName name = TargetName::Chosen);

}  // namespace ferrolyn
