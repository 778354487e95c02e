#pragma once
// The one wait that the streams use: poll a descriptor in short slices until
// it is ready or the clock passes a deadline, optionally letting the clock
// pump the window messages between slices.
#include <cstdint>

#include "platform/Clock.h"

namespace ferrolyn {

constexpr int kPollSliceMs = 50;

enum class WaitResult {
    Ready,    // the descriptor reported one of the events (or an error/hang-up)
    Timeout,  // the deadline passed
    Failed,   // poll failed, or the descriptor was closed while pumping
};

// Cuts a wait up to a deadline into slices of real time. A clock that does
// not move while we block (a test clock) is stepped by each slice instead,
// and the later slices only look without blocking, so long deadlines pass
// in a few milliseconds.
class SliceWait {
public:
    // nowMs: the clock's reading just taken, if the caller has one, which
    // the first slice then starts from.
    SliceWait(Clock& clock, int64_t deadlineMs, int64_t nowMs = -1)
        : clock_(clock), deadline_(deadlineMs), firstStartMs_(nowMs) {}
    // Starts a slice; returns the real milliseconds to block (0 once the
    // deadline has passed: take one last look without blocking).
    int Begin();
    // After a slice in which nothing came: false when the deadline has
    // passed, else steps a test clock and, if asked, lets the clock pump the
    // window messages.
    bool Continue(bool pump);

private:
    Clock& clock_;
    int64_t deadline_;
    int64_t sliceStart_ = 0;
    int slice_ = 0;
    bool stepped_ = false;
    bool expired_ = false;
    int64_t firstStartMs_;
};

// fd is read again after every slice: a pump that closes the stream ends the
// wait with Failed instead of polling a stale descriptor.
WaitResult WaitForFd(const int& fd, short events, int64_t deadlineMs, Clock& clock, bool pump,
                     short* revents = nullptr);

}  // namespace ferrolyn
