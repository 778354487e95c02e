/*
 * Picks the directory tree's starting width and keeps the width the user dragged it to in the
 * profile.
 */
#include "base/PaneLayout.h"

#include <algorithm>

namespace ferrolyn {

namespace {
constexpr const char* kSection = "Workspace";
constexpr const char* kKey = "TreeWidth";
}  // namespace

int TreePaneWidth(int needed, int remembered, int available) {
    int width = remembered > 0 ? remembered : std::max(needed, kTreePaneMinimum);
    // A remembered width skips the 240 minimum; either way at most two thirds of the known space,
    // e.g. 500 in 600 gives 400, and never under 20.
    if (available > 0) width = std::min(width, available * 2 / 3);
    return std::max(width, 20);
}

int ReadTreePaneWidth(const Profile& profile) {
    const int width = profile.GetInt(kSection, kKey, 0);
    return width > 0 && width < 10000 ? width : 0;
}

void StoreTreePaneWidth(Profile& profile, int width) {
    if (width <= 0) return;
    profile.WriteInt(kSection, kKey, width);
    profile.Flush();
}

}  // namespace ferrolyn
