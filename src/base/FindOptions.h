#pragma once
// What the find dialog hands its owner with every request, and the match
// rule the owner applies to each item's text.
#include <functional>
#include <string>

namespace ferrolyn {

enum FindRequest : int {
    FIND_OPENED = 1,      // the dialog has been created
    FIND_FROM_START = 2,  // Find
    FIND_NEXT = 3,        // Find Next, on from the last hit
    FIND_FROM_CURSOR = 4, // Find with "From Cursor" checked
};

enum FindDirection : int { FIND_FORWARD = 0, FIND_BACKWARD = 1 };

struct FindOptions {
    std::string searchText;       // as typed
    std::string searchTextUpper;  // made when Find or Find Next is pressed
    bool ignoreCase = false;
    bool fromCursor = false;
    int direction = FIND_FORWARD;
    int lastRequest = 0;

    // Takes a new search text and makes its upper-case copy.
    void SetSearchText(const std::string& text);
    // Whether text contains the search text (both in upper case when case is
    // ignored). An empty search text matches every text.
    bool MatchText(const std::string& text) const;
};

// The walk of a find request over a list of count items: Find starts at the
// first item (the last, backward), Find from cursor at the focused item
// (focus, or null when none), Find Next one on from the last position. It
// steps in the dialog's direction and returns the first item that matches,
// or -1 for "Text Not Found". position: the owner's last position, in and
// out: the start on a miss, the item found on a hit.
int FindWalk(int count, const FindOptions& options, int request, const int* focus, int& position,
             const std::function<bool(int item)>& matches);

// Upper case of UTF-8 text for the scripts the controller's display texts
// use (Latin, Greek, Cyrillic); other characters are kept.
std::string ToUpperText(const std::string& text);

}  // namespace ferrolyn
