#pragma once
// Whether a process still runs: a killed one that waits for its reaper (a
// zombie) does not count.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ferrolyn::test {

// A file under /proc as read now; empty when the process has gone. Read
// with plain calls: a stream throws when the process ends mid-read (ESRCH).
inline std::string ReadProcFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

inline bool ProcessAlive(pid_t pid) {
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    const std::string line = stat.substr(0, stat.find('\n'));
    if (line.empty()) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A mark of this test process, unique on the machine: digits, so that it
// can end a command's arguments ("sleep 300.<mark>"). The first call puts it
// into the environment, where every process started from here on inherits
// it: call it before starting the commands it is to find.
inline const std::string& RunMark() {
    static const std::string mark = [] {
        std::random_device seed;
        const std::string digits = std::to_string(::getpid()) + std::to_string(seed() % 1000000000u);
        ::setenv("FERROLYN_TEST_RUN", digits.c_str(), 1);
        return digits;
    }();
    return mark;
}

// The running processes whose arguments are these words ("sleep", "303.5")
// and that descend from this test process (they carry its RunMark in their
// environment): how a test finds a command it did not start itself, never
// another test's or another user's process with the same arguments.
inline std::vector<pid_t> ProcessesRunning(const std::vector<std::string>& words) {
    std::string wanted;
    for (const std::string& word : words) wanted += word + '\0';
    const std::string mark = "FERROLYN_TEST_RUN=" + RunMark() + '\0';
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string args = ReadProcFile((entry.path() / "cmdline").string());
        if (args != wanted) continue;
        const std::string environment = '\0' + ReadProcFile((entry.path() / "environ").string());
        if (environment.find('\0' + mark) == std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (ProcessAlive(pid)) found.push_back(pid);
    }
    return found;
}

}  // namespace ferrolyn::test
