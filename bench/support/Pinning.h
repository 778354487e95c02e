#pragma once
// Fixed processors for a benchmark's two ends. On an idle virtual machine a
// round trip's cost is mostly waking a processor, and which processors the
// scheduler happens to pick changes from pass to pass by a third; with each
// end held on its own processor every pass of either side meets the same
// wake-ups, so the pairs compare the work and not the placement.
#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// The processors this process may run on, in order.
inline std::vector<int> AllowedProcessors() {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

// Holds the calling thread on one processor; false when it cannot.
inline bool PinThisThread(int cpu) {
    if (cpu < 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) == 0;
}

// Holds the calling thread on one processor for its lifetime, then lets it
// run where it ran before.
class ThreadPin {
public:
    explicit ThreadPin(int cpu) {
        CPU_ZERO(&saved_);
        held_ = cpu >= 0 && ::pthread_getaffinity_np(::pthread_self(), sizeof saved_, &saved_) == 0 &&
                PinThisThread(cpu);
    }
    ~ThreadPin() {
        if (held_) ::pthread_setaffinity_np(::pthread_self(), sizeof saved_, &saved_);
    }
    ThreadPin(const ThreadPin&) = delete;
    ThreadPin& operator=(const ThreadPin&) = delete;

private:
    cpu_set_t saved_;
    bool held_ = false;
};

// Two processors for the two ends (the last two allowed, away from the
// first, where the system's own work tends to land), or -1 each when
// pinning is turned off (BENCH_PIN=0) or fewer than two are allowed.
struct Ends {
    int client = -1, peer = -1;
    bool Pinned() const { return client >= 0; }
};
inline Ends PickEnds() {
    const char* pin = std::getenv("BENCH_PIN");
    if (pin && std::strcmp(pin, "0") == 0) return {};
    const std::vector<int> cpus = AllowedProcessors();
    if (cpus.size() < 2) return {};
    return {cpus[cpus.size() - 2], cpus[cpus.size() - 1]};
}

}  // namespace bench
