#pragma once
// Whether a process still runs: a killed one that waits for its reaper (a
// zombie) does not count.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ferrolyn::test {

inline bool ProcessAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The running processes whose arguments are these words ("sleep", "303.5"):
// how a test finds a command it did not start itself.
inline std::vector<pid_t> ProcessesRunning(const std::vector<std::string>& words) {
    std::string wanted;
    for (const std::string& word : words) wanted += word + '\0';
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (args == wanted && ProcessAlive(pid)) found.push_back(pid);
    }
    return found;
}

}  // namespace ferrolyn::test
