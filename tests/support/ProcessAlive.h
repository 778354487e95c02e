#pragma once
// Whether a process still runs: a killed one that waits for its reaper (a
// zombie) does not count.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace ferrolyn::test {

inline bool ProcessAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace ferrolyn::test
