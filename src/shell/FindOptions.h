#pragma once
// What the find dialog hands its owner with every request, and the match
// rule the owner applies to each item's text.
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

// Upper case of UTF-8 text for the scripts the controller's display texts
// use (Latin, Greek, Cyrillic); other characters are kept.
std::string ToUpperText(const std::string& text);

}  // namespace ferrolyn
