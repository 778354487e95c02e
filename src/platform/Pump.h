#pragma once
// Nested waits (socket deadlines, progress steps, transfer polls) keep the
// window alive by calling PumpMessages(). The program installs a hook that
// yields to the event loop; tests and benchmarks leave it empty.
#include <functional>

namespace ferrolyn {

void SetPumpHook(std::function<void()> hook);
void PumpMessages();

}  // namespace ferrolyn
