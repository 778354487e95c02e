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

bool PrivateFolder::Make(const std::string& stem, std::string& error) {
    Remove();
    std::string name = TemporaryFolder() + "/" + stem + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        error = "a private folder cannot be made in " + TemporaryFolder() + ": " + std::strerror(errno);
        return false;
    }
    path_ = buffer.data();
    return true;
}

void PrivateFolder::Remove() {
    if (path_.empty()) return;
    // Nobody else can add to the folder: what it holds is what the program
    // put there, files only.
    if (DIR* dir = ::opendir(path_.c_str())) {
        const int fd = ::dirfd(dir);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string n = entry->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const std::string& n : names) ::unlinkat(fd, n.c_str(), 0);
        ::closedir(dir);
    }
    ::rmdir(path_.c_str());
    path_.clear();
}

}  // namespace ferrolyn
