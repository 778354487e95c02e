/*
 * Real time for the Clock interface: steady_clock milliseconds, which wall-clock changes do not
 * move, and a sleep that skips waits of zero or less.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace ferrolyn {

int64_t SystemClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ferrolyn
