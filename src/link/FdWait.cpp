/*
 * Waits on a descriptor in slices: Begin works out how long the next poll may block, WaitForFd
 * polls for that long, and Continue decides whether another slice follows. Begin and Continue must
 * alternate, since Continue reads the slice start and length that Begin just set.
 */
#include "link/FdWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>


namespace ferrolyn {

int SliceWait::Begin() {
    sliceStart_ = firstStartMs_ >= 0 ? firstStartMs_ : clock_.NowMs();
    firstStartMs_ = -1;
    const int64_t remaining = deadline_ - sliceStart_;
    expired_ = remaining <= 0;
    // A deadline 120 ms away gives slices of 50, 50 and 20 ms, then 0.
    slice_ = static_cast<int>(std::clamp<int64_t>(remaining, 0, kPollSliceMs));
    return stepped_ ? 0 : slice_;
}

bool SliceWait::Continue(bool pump) {
    if (expired_) return false;
    // A clock still showing the slice's start did not move while poll blocked, so sleeping the
    // slice steps it.
    if (clock_.NowMs() == sliceStart_) {
        stepped_ = true;
        clock_.SleepMs(slice_);
    }
    if (pump) clock_.Pump();
    return true;
}

WaitResult WaitForFd(const int& fd, short events, int64_t deadlineMs, Clock& clock, bool pump, short* revents) {
    SliceWait wait(clock, deadlineMs);
    for (;;) {
        // fd is a reference, so a pump that closed the stream is seen here.
        if (fd < 0) return WaitResult::Failed;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, wait.Begin());
        if (r > 0) {
            if (revents) *revents = p.revents;
            return WaitResult::Ready;
        }
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (!wait.Continue(pump)) return WaitResult::Timeout;
    }
}

}  // namespace ferrolyn
