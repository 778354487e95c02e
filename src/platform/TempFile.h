#pragma once
// A file built beside its target and put in place only when complete: the
// target is replaced in one rename, so it is either the old file or the
// whole new one. Until Commit succeeds the destructor removes the file.
//
// The replaced file stays its owner's: the new file gets the old one's
// owner, group and mode. Where the saver may not give it those (another
// user's file), where other names share the file (hard links) and where the
// folder cannot take a new file but the file itself is writable, the new
// contents are written into the file itself, behind a complete copy of the
// old contents ("NAME.old-XXXXXX" beside it, or in the temporary folder when
// its own folder is closed) that goes once the new contents are on disk.
//
// Links are followed only as the kernel follows them for opening: in a
// sticky folder that everyone may write (the system's temporary folder, a
// shared drop folder), a link is followed only when its owner is the saver
// or the folder's owner, so a link another user planted never steers a save.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace ferrolyn {

class TempFile {
public:
    // Called at every step of this file's save that changes something on
    // disk, so a test can end the process there.
    using StepHook = std::function<void(const char* step)>;

    explicit TempFile(StepHook hook = {}) : stepHook_(std::move(hook)) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A leftover of this pattern untouched for this long belongs to a save
    // that never finished.
    static constexpr int kStaleSeconds = 600;

    // Creates an empty file in the target's folder with a copy of source's
    // bytes; source must be a regular file. False with the reason in
    // Error(). A target that is a symbolic link stands for the file it
    // points at, unless the link may not be followed (above). The saver's
    // own temporary files of the target's pattern left by an earlier save
    // that never finished (".NAME.XXXXXX" and their "-journal") are removed
    // first.
    bool CreateCopy(const std::string& source, const std::string& target);
    // Creates the file in the target's folder holding the given bytes.
    bool CreateWithBytes(const void* data, size_t size, const std::string& target);
    const std::string& Path() const { return path_; }

    // Flushes the file to disk and puts it in place of the target (above),
    // then flushes the folder. False with the reason; the target then holds
    // its old contents.
    bool Commit();
    // Removes the file now.
    void Discard();

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    // An empty file beside target (or in the temporary folder when only
    // the target itself can be written); its descriptor, or -1 with the reason.
    int CreateBeside(const std::string& target);
    bool CommitInPlace(int targetFd);
    // The old contents under "NAME.old-XXXXXX", flushed; empty with the reason on failure.
    std::string KeepOldContents(int targetFd);

    std::string path_;
    std::string target_;
    std::string error_;
    bool stagedAway_ = false;
    StepHook stepHook_;
};

// The folder part of a path ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
bool IsRegularFile(const std::string& path);
// The file a write to path may change: path itself, or the file that the
// links at path lead to when each of them may be followed. False with a
// message naming the link that may not be followed.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error);
// ResolveWriteTarget's file, or path itself when a link may not be followed.
std::string SaveTarget(const std::string& path);
// Removes the saver's own regular files in folder whose names match and
// that have not changed for minAgeSeconds; other users' are left alone.
void RemoveStaleFiles(const std::string& folder, const std::function<bool(std::string_view name)>& matches,
                      int minAgeSeconds);
// Whether rest is six letters and digits, as the temporary names end.
bool EndsInTempLetters(std::string_view rest);
// RemoveStaleFiles for ".NAME.XXXXXX" and ".NAME.XXXXXX-journal" beside target.
void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds);

// The whole replacement in one call: the bytes, or a copy of the regular
// file source, put in place of path as Commit does. False with the reason.
// The hook, when set, is the file's step hook (above).
bool ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, std::string& error,
                          const TempFile::StepHook& hook = {});
bool ReplaceFileWithCopy(const std::string& source, const std::string& path, std::string& error);

}  // namespace ferrolyn
