#pragma once
// Time for code that waits. Link deadlines, polls and delays read the clock
// and sleep through this interface so tests can run long waits instantly.
#include <cstdint>
#include <memory>

namespace ferrolyn {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int64_t ms) = 0;
};

class SystemClock : public Clock {
public:
    int64_t NowMs() override;
    void SleepMs(int64_t ms) override;
};

// Advances only when slept on; sleeping is instant.
class FakeClock : public Clock {
public:
    int64_t NowMs() override { return now_; }
    void SleepMs(int64_t ms) override { if (ms > 0) now_ += ms; }
    void Advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 1000000;
};

// The clock the program uses unless a caller hands one in.
Clock& DefaultClock();

}  // namespace ferrolyn
