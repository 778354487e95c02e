/*
 * A single process-wide hook, replaced by each SetPumpHook; PumpMessages does nothing while it is
 * empty.
 */
#include "platform/Pump.h"

namespace ferrolyn {
namespace {
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void SetPumpHook(std::function<void()> hook) { Hook() = std::move(hook); }

void PumpMessages() {
    if (auto& hook = Hook()) hook();
}

}  // namespace ferrolyn
