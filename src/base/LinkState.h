#pragma once
// The state of a configuration document's link to its controller.
#include <array>
#include <string>

namespace ferrolyn {

enum LinkState : int {
    kLinkReleased = -1,      // released by a disconnect; never shown
    kLinkNone = 0,           // no port, or setting up port or protocol failed
    kLinkOffline = 1,        // set up but not in contact
    kLinkReadOnly = 2,       // connected and answering
    kLinkLimitedAccess = 3,  // tested by Push All; nothing sets it
    kLinkOnline = 4,         // connected for configuration
};

// Indexed by LinkState 0..4.
extern const std::array<std::string, 5> LinkStateNames;

// LinkStateNames[state]; an empty text outside 0..4.
const std::string& LinkStateText(int state);

}  // namespace ferrolyn
