/*
 * Holds the names shown for link states 0 to 4; any other state, such as -1, reads as empty text.
 */
#include "base/LinkState.h"

namespace ferrolyn {

const std::array<std::string, 5> LinkStateNames = {" ??? ", "Offline", "Read Only", "Limited Access", "ONLINE"};

const std::string& LinkStateText(int state) {
    static const std::string empty;
    return state >= 0 && state < static_cast<int>(LinkStateNames.size()) ? LinkStateNames[state] : empty;
}

}  // namespace ferrolyn
