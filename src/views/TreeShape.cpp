/*
 * Builds the display tree of the directory chain as a TreeShape of indexed items, and resolves a
 * tree node into a selection. ShapeBuilder walks the chain once from head and skips directories
 * that appear only as group items under others. Directories outside the ArmLayout are hidden, and
 * each directory is placed under the root, system, arm or meter item or at top level before its
 * subdirectory items are added. Arm, meter and product counters and the remembered item indexes
 * change as the walk goes, so placement depends on chain order. Find and ChildTexts query the
 * finished shape, and ResolveSelection turns a clicked node into directory, subdirectory and row.
 */
#include "views/TreeShape.h"

#include <algorithm>

#include "model/Param.h"

namespace ferrolyn {

namespace {

// Meter and product rows are numbered 6 × arm + position, so six arms give the 36 meter rows
// below.
constexpr int kMaxArms = 6;
constexpr int kMeterRows = 36;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class ShapeBuilder {
public:
    ShapeBuilder(const WellKnownDirectories& wellKnown, const ArmLayout& layout) : known_(wellKnown), layout_(layout) {
        // -1 marks a meter or density row that has no item yet.
        meterItems_.fill(-1);
        densityItems_.fill(-1);
    }

    TreeShape Build(CDirectory* head);

private:
    // Compares by identity with the well-known pointer; a null directory never matches.
    bool Is(const CDirectory* d, WellKnownSlot slot) const { return d && known_[slot] == d; }
    // after: the item to insert after at the same level; -1 appends.
    int Insert(int parent, std::string text, int image, CDirBase* node, int after = -1);
    bool Hidden(const CDirectory* d) const;
    void Place(const CDirectory* d, int& parent, int& image) const;
    void AddGroupItems(const CDirectory* d, int item);
    void AddSubdirectoryItems(CDirectory* d, int item, int image);

    const WellKnownDirectories& known_;
    const ArmLayout& layout_;
    TreeShape shape_;
    // Item indexes stay -1 until that item is inserted; a -1 parent makes Insert put the item at
    // top level.
    int rootItem_ = -1;
    int systemItem_ = -1;
    int lastArmItem_ = -1;
    std::array<int, kMeterRows> meterItems_{};
    std::array<int, kMeterRows> densityItems_{};
    // -1 until the first arm is met; meters and products before it belong to no arm.
    int armCounter_ = -1;
    int meterCounter_ = -1;
    // Sum of the product counts of the current arm's meters met so far, reset at each arm.
    int productSum_ = 0;
    // Image of the last inserted item, inherited by directories that Place does not place.
    int lastImage_ = 0;
};

int ShapeBuilder::Insert(int parent, std::string text, int image, CDirBase* node, int after) {
    const int index = static_cast<int>(shape_.items.size());
    TreeItem item;
    item.parent = parent;
    item.text = std::move(text);
    item.image = image;
    item.node = node;
    shape_.items.push_back(std::move(item));
    std::vector<int>& siblings = parent < 0 ? shape_.topLevel : shape_.items[static_cast<size_t>(parent)].children;
    // An absent or -1 after appends. Otherwise the item goes right after it: siblings [0, 4, 7]
    // with after 4 become [0, 4, new, 7].
    auto at = std::find(siblings.begin(), siblings.end(), after);
    if (after >= 0 && at != siblings.end()) siblings.insert(at + 1, index);
    else siblings.push_back(index);
    lastImage_ = image;
    return index;
}

bool ShapeBuilder::Hidden(const CDirectory* d) const {
    const std::string& table = d->TableName();
    const int row = d->GetCurrentRow();
    // Arms are hidden by row alone, from armCount on.
    if (table == "arm_config") return row >= layout_.armCount;
    if (Is(d, kSlotBayA) && !layout_.bayAUsed) return true;
    if (Is(d, kSlotBayB) && !layout_.bayBUsed) return true;
    // A meter or product before the first arm, or past the sixth, belongs to
    // no arm of the layout.
    const bool armKnown = armCounter_ >= 0 && armCounter_ < kMaxArms;
    if (table == "meter_config") {
        // For example, arm 1 with 3 meters shows rows 6, 7 and 8 and hides row 9 and beyond.
        return !armKnown || row >= 6 * armCounter_ + layout_.meterCount[static_cast<size_t>(armCounter_)];
    }
    // Products are limited by the products of this arm's meters counted so far, including the
    // current meter's, which Build adds before calling Hidden.
    if (table == "product_config") return !armKnown || row >= 6 * armCounter_ + productSum_;
    return false;
}

void ShapeBuilder::Place(const CDirectory* d, int& parent, int& image) const {
    const std::string& table = d->TableName();
    // These go under the root item, or to top level while the root item is not yet inserted.
    if (Is(d, kSlotConfigRoot) || Is(d, kSlotLoadArmLayout) || Is(d, kSlotPulseIn) || Is(d, kSlotPulseOut) ||
        Is(d, kSlotDigIn) || Is(d, kSlotDigOut) || Is(d, kSlotAnalogIo)) {
        parent = rootItem_;
        image = kImageRoot;
        return;
    }
    if (table == "system_config" || Is(d, kSlotAlarm) || Is(d, kSlotInjSys)) {
        parent = systemItem_;
        image = kImageSystem;
        return;
    }
    if (Is(d, kSlotRecipe)) {
        parent = -1;
        image = kImageRecipe;
        return;
    }
    // Searches the layout for the row. Arm row i goes to top level, meter row 6i + j goes under
    // the last arm item, and product row 6i + j + k goes under meter 6i + j's item. Each break
    // leaves only the innermost loop, so the search goes on and the last match found stands.
    if (table == "arm_config" || table == "meter_config" || table == "product_config") {
        // A directory the layout does not place goes to the top level with the
        // image of the item before it.
        parent = -1;
        image = lastImage_;
        const int row = d->GetCurrentRow();
        const int arms = std::min(layout_.armCount, kMaxArms);
        for (int i = 0; i < arms; ++i) {
            if (table == "arm_config" && row == i) {
                parent = -1;
                image = kImageArm;
                break;
            }
            const int meters = std::clamp(layout_.meterCount[static_cast<size_t>(i)], 0, 6);
            for (int j = 0; j < meters; ++j) {
                if (table == "meter_config" && row == 6 * i + j) {
                    parent = lastArmItem_;
                    image = kImageMeter;
                    break;
                }
                const int products = layout_.productCount[static_cast<size_t>(i)][static_cast<size_t>(j)];
                for (int k = 0; k < products; ++k) {
                    if (table == "product_config" && row == 6 * i + j + k) {
                        // If that meter has no item yet, the -1 puts the product at top level.
                        parent = meterItems_[static_cast<size_t>(6 * i + j)];
                        image = kImageProduct;
                        break;
                    }
                }
            }
        }
        return;
    }
    if (Is(d, kSlotBayA) || Is(d, kSlotBayB)) {
        parent = -1;
        // Row 0 gets the bay-A image, any other row the bay-B image.
        image = d->GetCurrentRow() == 0 ? kImageBayA : kImageBayB;
        return;
    }
    parent = -1;
    image = lastImage_;
}

void ShapeBuilder::AddGroupItems(const CDirectory* d, int item) {
    // First subdirectory of a well-known directory; null when it is missing or has no
    // subdirectories.
    auto firstSub = [this](WellKnownSlot slot) -> CSubdirectory* {
        CDirectory* dir = known_[slot];
        return dir && dir->GetSubdirectoryCount() > 0 ? dir->GetFirstSubdirectory() : nullptr;
    };
    if (Is(d, kSlotAlarm)) {
        // The alarm item gets the user alarms, and the system item gets Communications with Serial
        // Port beneath it; Build skips these directories so they appear only here.
        if (CSubdirectory* s = firstSub(kSlotUserAlarm)) Insert(item, "User Alarms", kImageSystem, s);
        if (CDirectory* comm = known_[kSlotComm]) {
            int commItem = Insert(systemItem_, "700 - Communications", kImageSystem, comm);
            if (CSubdirectory* s = firstSub(kSlotSerialPort)) Insert(commItem, "Serial Port", kImageSystem, s);
        }
    } else if (Is(d, kSlotInjSys)) {
        if (CSubdirectory* s = firstSub(kSlotInjFc)) Insert(item, "InjectorFlowControl", kImageSystem, s);
        if (CSubdirectory* s = firstSub(kSlotInjector)) Insert(item, "Injectors", kImageSystem, s);
        // Split Architecture hangs under the system item, not under the injection-system item.
        if (CDirectory* split = known_[kSlotSplitArch])
            Insert(systemItem_, "1600 - Split Architecture", kImageSystem, split);
    }
}

void ShapeBuilder::AddSubdirectoryItems(CDirectory* d, int item, int image) {
    // Directories with at most one subdirectory and the bays get no subdirectory items.
    if (d->GetSubdirectoryCount() <= 1 || Is(d, kSlotBayA) || Is(d, kSlotBayB)) return;
    const bool meter = d->TableName() == "meter_config";
    const bool recipe = Is(d, kSlotRecipe);
    const int row = d->GetCurrentRow();
    const bool rowKnown = row >= 0 && row < kMeterRows;
    int inserted = 0;
    for (int n = 0; n < d->GetSubdirectoryCount(); ++n) {
        CSubdirectory* s = d->GetSubdirectory(n);
        // Empty subdirectories get no item and are not counted by inserted.
        if (!s || s->GetParamCount() == 0) continue;
        int parent = item;
        // A densitometer goes under the density item recorded earlier for the same row, if there
        // is one; density items are recorded only for meter directories.
        if (Contains(s->Name(), "Densitometer") && rowKnown && densityItems_[static_cast<size_t>(row)] >= 0)
            parent = densityItems_[static_cast<size_t>(row)];
        const int sub = Insert(parent, s->Name(), image, s);
        if (meter && rowKnown && Contains(s->Name(), "Density")) densityItems_[static_cast<size_t>(row)] = sub;
        if (recipe) {
            // The injectors of recipe n are the 44 rows from 44 n on; a
            // recipe-injector table shorter than that gets no item.
            CDirectory* injectors = known_[kSlotRecipeInj];
            CSubdirectory* first = injectors ? injectors->GetSubdirectory(44 * inserted) : nullptr;
            // inserted counts recipe items actually added, so the third recipe item links injector
            // subdirectory 88, and gets no link unless the table has more than 88 subdirectories.
            if (first && 44 * inserted < injectors->GetSubdirectoryCount())
                Insert(sub, "Recipe Injectors", kImageRecipe, first);
        }
        ++inserted;
    }
}

TreeShape ShapeBuilder::Build(CDirectory* head) {
    for (CDirectory* d = head; d; d = d->GetNext()) {
        // These are shown only as group items, added by AddGroupItems under the alarm,
        // communications and injection-system items.
        if (Is(d, kSlotUserAlarm) || Is(d, kSlotSerialPort) || Is(d, kSlotInjector) || Is(d, kSlotInjFc) ||
            Is(d, kSlotComm) || Is(d, kSlotRecipeInj) || Is(d, kSlotSplitArch))
            continue;
        const std::string& table = d->TableName();
        // Counters move before the Hidden check, so hidden arms and meters still advance the
        // numbering of those after them.
        if (table == "arm_config") {
            ++armCounter_;
            meterCounter_ = -1;
            productSum_ = 0;
        } else if (table == "meter_config") {
            ++meterCounter_;
            if (armCounter_ >= 0 && armCounter_ < kMaxArms && meterCounter_ >= 0 && meterCounter_ < 6)
                productSum_ += layout_.productCount[static_cast<size_t>(armCounter_)][static_cast<size_t>(meterCounter_)];
        }
        if (Hidden(d)) continue;

        int parent = -1;
        int image = 0;
        Place(d, parent, image);
        int after = -1;
        // The system item is placed right after the root item, and the recipe item right after the
        // last arm item, rather than at the end of the top level.
        if (table == "system_config") after = rootItem_;
        else if (Is(d, kSlotRecipe)) after = lastArmItem_;
        const int item = Insert(parent, d->DisplayName(), image, d, after);

        // Remembered for the Place calls of later directories; meter items are kept by row.
        if (Is(d, kSlotConfigRoot)) rootItem_ = item;
        else if (table == "system_config") systemItem_ = item;
        else if (table == "arm_config") lastArmItem_ = item;
        else if (table == "meter_config" && d->GetCurrentRow() >= 0 && d->GetCurrentRow() < kMeterRows)
            meterItems_[static_cast<size_t>(d->GetCurrentRow())] = item;

        AddGroupItems(d, item);
        AddSubdirectoryItems(d, item, image);
    }
    if (!shape_.topLevel.empty()) {
        const TreeItem& first = shape_.items[static_cast<size_t>(shape_.topLevel.front())];
        // The first top-level item's first child is selected, or the item itself when it has none;
        // an empty shape keeps the default selection.
        shape_.initialSelection = first.children.empty() ? shape_.topLevel.front() : first.children.front();
    }
    return std::move(shape_);
}

}  // namespace

int TreeShape::Find(const std::string& text, int parent) const {
    // Depth-first in display order, so the first item with the text wins; at() throws for a parent
    // index out of range.
    const std::vector<int>& level = parent < 0 ? topLevel : items.at(static_cast<size_t>(parent)).children;
    for (int i : level) {
        if (items[static_cast<size_t>(i)].text == text) return i;
        int below = Find(text, i);
        if (below >= 0) return below;
    }
    return -1;
}

// Only the parent's direct children, in display order.
std::vector<std::string> TreeShape::ChildTexts(int parent) const {
    std::vector<std::string> texts;
    const std::vector<int>& level = parent < 0 ? topLevel : items.at(static_cast<size_t>(parent)).children;
    for (int i : level) texts.push_back(items[static_cast<size_t>(i)].text);
    return texts;
}

TreeShape BuildTreeShape(CDirectory* head, const WellKnownDirectories& wellKnown, const ArmLayout& layout) {
    return ShapeBuilder(wellKnown, layout).Build(head);
}

TreeSelection ResolveSelection(CDirBase* node, bool topLevel) {
    TreeSelection selection;
    if (!node) return selection;
    // A subdirectory selects itself and its parent directory.
    if (node->GetKind() == CDirBase::kSubdirectory) {
        auto* s = static_cast<CSubdirectory*>(node);
        selection.subdirectory = s;
        selection.directory = s->Parent();
    } else {
        auto* d = static_cast<CDirectory*>(node);
        selection.directory = d;
        if (d->GetSubdirectoryCount() > 0) {
            CSubdirectory* first = d->GetFirstSubdirectory();
            // At top level, a single-row directory whose first subdirectory is "Unused Sub"
            // selects that subdirectory, and bay_config selects the subdirectory of its current
            // row, with a negative row read as 0. Below top level, any directory with fewer than
            // two rows selects its first subdirectory.
            if (topLevel) {
                if (d->GetMaxRows() == 1 && first->Name() == "Unused Sub") selection.subdirectory = first;
                else if (d->TableName() == "bay_config") selection.subdirectory = d->GetSubdirectory(std::max(0, d->GetCurrentRow()));
            } else if (d->GetMaxRows() < 2) {
                selection.subdirectory = first;
            }
        }
    }
    CDirectory* d = selection.directory;
    // The row is the subdirectory's index when the directory keeps its rows as subdirectories,
    // else the directory's current row, and 0 with no directory.
    if (d && selection.subdirectory && d->HasRowSubdirectories()) selection.row = selection.subdirectory->GetIndex();
    else selection.row = d ? d->GetCurrentRow() : 0;
    return selection;
}

}  // namespace ferrolyn
