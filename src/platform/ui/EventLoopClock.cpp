/*
 * Yields to the wx event loop so that pending events get handled.
 */
#include "platform/ui/EventLoopClock.h"

#include <wx/app.h>

namespace ferrolyn {

void EventLoopClock::Pump() {
    if (wxTheApp) wxTheApp->Yield(true);
}

}  // namespace ferrolyn
