#pragma once
// What the file benchmarks share: milliseconds, the best of several runs on
// a shared machine, and the last step of a save done with sqlite3 alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ferrolyn::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The machine is shared: the fastest run is the one least disturbed.
inline double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Flushes the finished file and puts it over the target, as a save does.
inline bool FlushAndRename(const std::string& temp, const std::string& target) {
    const int fd = ::open(temp.c_str(), O_RDWR);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return ::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace ferrolyn::bench
