#pragma once
// A file built beside its target and put in place only when complete: the
// target is replaced in one rename, so it is either the old file or the
// whole new one. Until Commit succeeds the destructor removes the file.
#include <cstddef>
#include <string>

namespace ferrolyn {

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A leftover of this pattern untouched for this long belongs to a save
    // that never finished.
    static constexpr int kStaleSeconds = 600;

    // Creates an empty file in the target's folder with a copy of source's
    // bytes; source must be a regular file. False with the reason in
    // Error(). A target that is a symbolic link stands for the file it
    // points at. Temporary files of the
    // target's own pattern left by an earlier save that never finished
    // (".NAME.XXXXXX" and their "-journal") are removed first.
    bool CreateCopy(const std::string& source, const std::string& target);
    // Creates the file in the target's folder holding the given bytes.
    bool CreateWithBytes(const void* data, size_t size, const std::string& target);
    const std::string& Path() const { return path_; }

    // Flushes the file to disk, gives it the target's permissions (or the
    // usual ones for a new file) and renames it over the target, then
    // flushes the folder. False with the reason; the target is unchanged.
    bool Commit();
    // Removes the file now.
    void Discard();

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& what);
    // An empty file beside target; its descriptor, or -1 with the reason.
    int CreateBeside(const std::string& target);

    std::string path_;
    std::string target_;
    std::string error_;
};

// The folder part of a path ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
bool IsRegularFile(const std::string& path);
// The file a save to path writes: path itself, or the file a symbolic link
// at path points at.
std::string SaveTarget(const std::string& path);
// Removes ".NAME.XXXXXX" and ".NAME.XXXXXX-journal" beside target that have
// not changed for minAgeSeconds.
void RemoveStaleTempFiles(const std::string& target, int minAgeSeconds);

}  // namespace ferrolyn
