#pragma once
// Files the transfer stages in the data folder and hands to the user's folder.
#include <string>

#include "platform/TempFile.h"

namespace ferrolyn {

bool FileExists(const std::string& path);
// A rename that also works across file systems (the data folder and the
// user's folder need not share one); `to` is a name the program makes.
bool MoveReplacing(const std::string& from, const std::string& to);
// `to` replaced by a copy of the regular file `from`, as every save
// replaces a file (platform/TempFile): a link at `to` is followed only as
// the kernel would follow it (never, for a name the program makes itself),
// and a FIFO there is never opened. False with the reason in *error.
bool CopyReplacing(const std::string& from, const std::string& to, std::string* error = nullptr,
                   TargetName name = TargetName::Chosen);
// Quietly: a missing file is no error.
void RemoveFile(const std::string& path);
// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b);

// Removes the file it holds when it goes: a staged copy or a half-received
// file never outlives the transfer that made it, however that ends.
class FileRemover {
public:
    FileRemover() = default;
    ~FileRemover() { Remove(); }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // Removes the file held so far and holds `path` instead.
    void Hold(std::string path) {
        Remove();
        path_ = std::move(path);
    }
    // The file stays: it has gone where it belongs.
    void Release() { path_.clear(); }
    void Remove() {
        if (!path_.empty()) RemoveFile(path_);
        path_.clear();
    }

private:
    std::string path_;
};

}  // namespace ferrolyn
