/*
 * A single process-wide count. Every Enter and Leave reports the resulting busy state to the
 * listener.
 */
#include "base/BusyCounter.h"

namespace ferrolyn {

BusyCounter& BusyCounter::Instance() {
    static BusyCounter counter;
    return counter;
}

void BusyCounter::Enter() {
    ++count_;
    if (listener_) listener_(true);
}

void BusyCounter::Leave() {
    // An extra Leave at zero keeps the count at zero and still reports not busy.
    if (count_ > 0) --count_;
    if (listener_) listener_(count_ > 0);
}

bool BusyFlag() { return BusyCounter::Instance().IsBusy(); }

}  // namespace ferrolyn
