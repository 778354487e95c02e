#pragma once
// The program is busy while at least one progress window exists. A count,
// not a flag: an operation nested in another (a macro's push inside the
// macro's own progress) must not end the outer one's busy state when the
// inner progress window goes away.
#include <functional>

namespace ferrolyn {

class BusyCounter {
public:
    static BusyCounter& Instance();

    bool IsBusy() const { return count_ > 0; }
    int Count() const { return count_; }
    void Enter();
    void Leave();

    // Called after every change of the count with the new busy state; the
    // main frame refreshes command states, drop target and Close with it.
    void SetListener(std::function<void(bool busy)> listener) { listener_ = std::move(listener); }

private:
    int count_ = 0;
    std::function<void(bool)> listener_;
};

// "Busy now": true while any progress window exists.
bool BusyFlag();

// Holds the busy state for its lifetime.
class BusyGuard {
public:
    BusyGuard() { BusyCounter::Instance().Enter(); }
    ~BusyGuard() { BusyCounter::Instance().Leave(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

}  // namespace ferrolyn
