/*
 * Gives each appended command the next item id counted from kFirstItemId and keeps the command at
 * that offset in the vector, so the first three commands get 21000, 21001 and 21002.
 */
#include "frame/ui/CommandMenu.h"

namespace ferrolyn {

wxMenuItem* CommandMenu::AppendCommand(int command, const wxString& label, bool checkable) {
    const int itemId = kFirstItemId + static_cast<int>(commands_.size());
    commands_.push_back(command);
    return checkable ? AppendCheckItem(itemId, label) : Append(itemId, label);
}

int CommandMenu::CommandOf(int itemId) const {
    // Ids below the base or past the last appended item yield 0.
    const int index = itemId - kFirstItemId;
    return index >= 0 && index < static_cast<int>(commands_.size()) ? commands_[static_cast<size_t>(index)] : 0;
}

wxMenuItem* CommandMenu::ItemOf(int command) const {
    for (size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i] == command) return FindItem(kFirstItemId + static_cast<int>(i));
    return nullptr;
}

}  // namespace ferrolyn
