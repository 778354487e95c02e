#pragma once
// A tree item with the items below it, as far as copy and the transfer of
// the selection look: the node of each item and, in display order, its
// children. The window side builds it from its tree control, tests from a
// TreeShape; nodes are never owned.
#include <vector>

#include "views/TreeShape.h"

namespace ferrolyn {

struct TreeBranch {
    CDirBase* node = nullptr;
    std::vector<TreeBranch> children;
};

// The branch of a shape's item, down to depth levels below it.
inline TreeBranch BranchOf(const TreeShape& shape, int item, int depth = 3) {
    TreeBranch branch;
    if (item < 0 || static_cast<size_t>(item) >= shape.items.size()) return branch;
    const TreeItem& it = shape.items[static_cast<size_t>(item)];
    branch.node = it.node;
    if (depth > 0)
        for (int child : it.children) branch.children.push_back(BranchOf(shape, child, depth - 1));
    return branch;
}

}  // namespace ferrolyn
