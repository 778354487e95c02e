#pragma once
// A path's parts as text, without asking the file system.
#include <string>

namespace ferrolyn {

// The folder part of a path ("." when it has none) and the name after it.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

}  // namespace ferrolyn
