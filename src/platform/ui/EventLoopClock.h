#pragma once
// The program's clock: real time, and a pump that lets the wx event loop
// handle what is pending, so a window stays alive through a long wait on
// a controller.
#include "platform/Clock.h"

namespace ferrolyn {

class EventLoopClock : public SystemClock {
public:
    // Does nothing without a running application, and does not yield from
    // inside a yield already under way.
    void Pump() override;
};

}  // namespace ferrolyn
