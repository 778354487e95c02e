#include "platform/DataFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Version.h"

namespace ferrolyn {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty() && home.front() == '/') return home;
    // A service or a cron job runs without HOME: the user's entry says
    // where the home is.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    home = found->pw_dir;
    // An account without a home names one that does not exist
    // ("/nonexistent"); nothing is made there.
    struct stat st {};
    if (home.empty() || home.front() != '/' || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return home;
}

std::string UserDataHome() {
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithSlash(home) + ".local/share";
}

std::vector<std::string> SystemDataDirs() {
    std::vector<std::string> out;
    // The share folder of the prefix the program was installed into comes
    // first: an install into any prefix finds its own templates, whatever
    // XDG_DATA_DIRS names (or leaves out).
    if (const std::string program = ProgramFolder(); !program.empty()) {
        std::string share = std::filesystem::path(program + "../share").lexically_normal().string();
        while (share.size() > 1 && share.back() == '/') share.pop_back();
        out.push_back(share);
    }
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string part = dirs.substr(start, end - start);
        if (!part.empty() && part.front() == '/') out.push_back(part);
        start = end + 1;
    }
    return out;
}

std::string UserConfigHome() {
    std::string xdg = Env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithSlash(home) + ".config";
}

std::string ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return WithSlash(exe.parent_path().string());
}

std::string CurrentFolder() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) return {};
    return WithSlash(cwd.string());
}

std::string VersionFolderText() {
    return std::to_string(FERROLYN_VERSION_MAJOR) + "." + std::to_string(FERROLYN_VERSION_MINOR);
}

}  // namespace ferrolyn
