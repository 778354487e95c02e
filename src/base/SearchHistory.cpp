/*
 * Keeps search texts in a vector, newest inserted at the front.
 */
#include "base/SearchHistory.h"

namespace ferrolyn {

void SearchHistory::Add(const std::string& text) {
    entries_.insert(entries_.begin(), text);
    // Each Add grows the list by one, so one pop keeps it at fifteen.
    if (entries_.size() > kMaxEntries) entries_.pop_back();
}

}  // namespace ferrolyn
