#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ferrolyn {

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string MakeFolderIn(const std::string& parent, const std::string& stem) {
    const std::string pattern = parent + "/" + stem + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void RemoveFolderWithFiles(const std::string& folder) {
    // Nobody else can add to the folder: what it holds is what the program
    // put there, files only.
    if (DIR* dir = ::opendir(folder.c_str())) {
        const int fd = ::dirfd(dir);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string n = entry->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const std::string& n : names) ::unlinkat(fd, n.c_str(), 0);
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

bool PrivateFolder::Make(const std::string& stem, std::string& error) {
    Remove();
    path_ = MakeFolderIn(TemporaryFolder(), stem);
    if (path_.empty()) {
        const int why = errno;
        error = "a private folder cannot be made in " + TemporaryFolder() + ": " + std::strerror(why);
        return false;
    }
    return true;
}

void PrivateFolder::Remove() {
    if (path_.empty()) return;
    RemoveFolderWithFiles(path_);
    path_.clear();
}

}  // namespace ferrolyn
