#pragma once
// The directory tree of a configuration window as data: which directories
// and subdirectories get an item, under which parent, in which order, with
// which text and image. The tree is not a plain mirror of the directory list:
// arms, meters, products and bays that the arm layout does not use are left
// out, meters hang under arms and products under meters, and several tables
// are reached only through fixed group items.
#include <array>
#include <string>
#include <vector>

#include "frame/TreeSelection.h"

namespace ferrolyn {

class CDirBase;
class CDirectory;
class CSubdirectory;

// The controller's arm, meter and bay layout that the tree is built for.
struct ArmLayout {
    int armCount = 0;
    bool bayAUsed = false;
    bool bayBUsed = false;
    std::array<int, 6> armType{};
    std::array<int, 6> meterCount{};
    std::array<std::array<int, 6>, 6> productCount{};

    bool operator==(const ArmLayout&) const = default;
};

// The document's well-known directories, by slot (null when absent).
enum WellKnownSlot : int {
    kSlotConfigRoot = 0,
    kSlotLoadArmLayout = 1,
    kSlotPulseIn = 2,
    kSlotPulseOut = 3,
    kSlotDigIn = 4,
    kSlotDigOut = 5,
    kSlotAnalogIo = 6,
    kSlotAlarm = 8,
    kSlotUserAlarm = 9,
    kSlotComm = 10,
    kSlotSerialPort = 11,
    kSlotInjSys = 12,
    kSlotInjector = 13,
    kSlotInjFc = 14,
    kSlotRecipe = 16,
    kSlotRecipeInj = 17,
    kSlotSplitArch = 18,
    kSlotBayA = 19,
    kSlotBayB = 20,
    kWellKnownSlotCount = 21,
};
using WellKnownDirectories = std::array<CDirectory*, kWellKnownSlotCount>;

// Image numbers of the tree's image list.
enum TreeImage : int {
    kImageRoot = 0,
    kImageSystem = 7,
    kImageArm = 14,
    kImageMeter = 15,
    kImageProduct = 16,
    kImageRecipe = 17,
    kImageBayA = 18,
    kImageBayB = 19,
};

struct TreeItem {
    int parent = -1;  // index of the parent item, -1 at the top level
    std::string text;
    int image = 0;
    CDirBase* node = nullptr;  // a CDirectory or a CSubdirectory
    std::vector<int> children;  // in display order
};

struct TreeShape {
    std::vector<TreeItem> items;  // in the order they were made
    std::vector<int> topLevel;    // in display order
    // The item selected after a rebuild: the first child of the first
    // top-level item (that item itself when it has none), -1 for no items.
    int initialSelection = -1;

    // The item whose text is this, searching depth-first in display order
    // below parent (-1: the whole tree); -1 when none.
    int Find(const std::string& text, int parent = -1) const;
    // Texts of an item's children (-1: the top level), in display order.
    std::vector<std::string> ChildTexts(int parent) const;
};

// Builds the tree of a directory list (head: the first directory) for a
// layout. Nodes are never owned or freed.
TreeShape BuildTreeShape(CDirectory* head, const WellKnownDirectories& wellKnown, const ArmLayout& layout);

// The selection of an item with this node; topLevel tells an item without a
// parent.
TreeSelection ResolveSelection(CDirBase* node, bool topLevel);
inline TreeSelection ResolveSelection(const TreeShape& shape, int item) {
    const TreeItem& it = shape.items.at(static_cast<size_t>(item));
    return ResolveSelection(it.node, it.parent < 0);
}

}  // namespace ferrolyn
