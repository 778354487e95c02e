#pragma once
// Time for code that waits. Link deadlines, polls and delays read the clock
// and sleep through this interface so tests can run long waits instantly.
// Waits that may last long enough for the window to look hung also call
// Pump between their slices: the program's clock lets pending window events
// run there, other clocks do nothing.
#include <cstdint>
#include <memory>

namespace ferrolyn {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int64_t ms) = 0;
    // Lets pending window events run. May re-enter the caller's owner: a
    // command handled here can close the link being waited on.
    virtual void Pump() {}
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

// Stands for a clock that is chosen after the waiting objects were made:
// the framework builds a document before it tells it the program it runs
// in. Until told, it keeps real time and pumps nothing: nothing of such a
// document waits before then.
class DeferredClock : public Clock {
public:
    void Follow(Clock& clock) { target_ = &clock; }
    int64_t NowMs() override { return target_->NowMs(); }
    void SleepMs(int64_t ms) override { target_->SleepMs(ms); }
    void Pump() override { target_->Pump(); }

private:
    SystemClock untold_;
    Clock* target_ = &untold_;
};

}  // namespace ferrolyn
