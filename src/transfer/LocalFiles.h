#pragma once
// Files the transfer stages in the data folder and hands to the user's folder.
#include <string>

namespace ferrolyn {

bool FileExists(const std::string& path);
// A rename that also works across file systems (the data folder and the
// user's folder need not share one).
bool MoveReplacing(const std::string& from, const std::string& to);
bool CopyReplacing(const std::string& from, const std::string& to);
// Quietly: a missing file is no error.
void RemoveFile(const std::string& path);
// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace ferrolyn
