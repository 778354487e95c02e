#pragma once
// The one wait that the streams use: poll a descriptor in short slices until
// it is ready or the clock passes a deadline, optionally pumping the window
// messages between slices.
#include <cstdint>

#include "platform/Clock.h"

namespace ferrolyn {

constexpr int kPollSliceMs = 50;

enum class WaitResult {
    Ready,    // the descriptor reported one of the events (or an error/hang-up)
    Timeout,  // the deadline passed
    Failed,   // poll failed, or the descriptor was closed while pumping
};

// fd is read again after every slice: a pump that closes the stream ends the
// wait with Failed instead of polling a stale descriptor.
WaitResult WaitForFd(const int& fd, short events, int64_t deadlineMs, Clock& clock, bool pump,
                     short* revents = nullptr);

}  // namespace ferrolyn
