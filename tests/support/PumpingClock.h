#pragma once
// A clock for tests of the waits that keep the window alive: it counts the
// pumps and runs the test's action at each one, as a command handled in the
// middle of the wait would run.
#include <functional>
#include <utility>

#include "platform/Clock.h"

namespace ferrolyn::test {

template <class Base>
class PumpingClock : public Base {
public:
    void Pump() override {
        ++pumps_;
        if (onPump_) onPump_();
    }
    void OnPump(std::function<void()> action) { onPump_ = std::move(action); }
    int Pumps() const { return pumps_; }

private:
    std::function<void()> onPump_;
    int pumps_ = 0;
};

}  // namespace ferrolyn::test
