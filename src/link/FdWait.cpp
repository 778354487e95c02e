#include "link/FdWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/Pump.h"

namespace ferrolyn {

WaitResult WaitForFd(const int& fd, short events, int64_t deadlineMs, Clock& clock, bool pump, short* revents) {
    // A clock that does not move while we block in poll (a test clock) is
    // stepped by each slice instead, and the real wait shrinks to a token one,
    // so long deadlines pass in a few milliseconds.
    bool steppedClock = false;
    for (;;) {
        if (fd < 0) return WaitResult::Failed;
        const int64_t now = clock.NowMs();
        const int64_t remaining = deadlineMs - now;
        const int slice = static_cast<int>(std::clamp<int64_t>(remaining, 0, kPollSliceMs));
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, steppedClock ? std::min(slice, 1) : slice);
        if (r > 0) {
            if (revents) *revents = p.revents;
            return WaitResult::Ready;
        }
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (remaining <= 0) return WaitResult::Timeout;
        if (r == 0 && clock.NowMs() == now) {
            steppedClock = true;
            clock.SleepMs(slice);
        }
        if (pump) PumpMessages();
    }
}

}  // namespace ferrolyn
