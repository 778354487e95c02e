#pragma once
// How wide the directory tree of a configuration window starts: as wide as
// its longest item, or as the user last dragged it.
#include "platform/Profile.h"

namespace ferrolyn {

// The narrowest the tree starts, as it always has.
constexpr int kTreePaneMinimum = 240;

// The tree's width: the width the user set (remembered > 0) or else the
// width its items need, at least kTreePaneMinimum, and always leaving the
// list at least a third of the available width (available <= 0: unknown).
int TreePaneWidth(int needed, int remembered, int available);

// The width the user dragged the tree to last; 0 when never.
int ReadTreePaneWidth(const Profile& profile);
void StoreTreePaneWidth(Profile& profile, int width);

}  // namespace ferrolyn
