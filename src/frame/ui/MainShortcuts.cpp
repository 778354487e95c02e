/*
 * Keeps the main window's shortcuts in one table and serves it two ways: as an accelerator table
 * for the window, and as a lookup from a key press to its command. Both read the same entries, so
 * a key bound in one is bound in the other.
 */
#include "frame/ui/MainShortcuts.h"

#include <vector>

#include "resources/CommandIds.h"

namespace ferrolyn {

namespace {

// The main window's keyboard shortcuts.
struct Shortcut {
    int flags;
    int key;
    int command;
};
constexpr Shortcut kShortcuts[] = {
    {wxACCEL_CTRL, 'N', ID_FILE_NEW},
    {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
    {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
    {wxACCEL_CTRL, 'P', ID_FILE_PRINT},
    {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
    {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},
    {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
    {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
    {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
    {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
    {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
    {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
    {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
    {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
    {wxACCEL_NORMAL, WXK_F1, ID_HELP},
    {wxACCEL_SHIFT, WXK_F1, ID_CONTEXT_HELP},
};

}  // namespace

int ShortcutCommand(const wxKeyEvent& key) {
    // Only Ctrl, Shift and Alt count, and the table's flags must match exactly: Ctrl+Shift+C finds
    // nothing, while a bare F6 gives flags 0 and matches the wxACCEL_NORMAL entry.
    const int flags = (key.ControlDown() ? wxACCEL_CTRL : 0) | (key.ShiftDown() ? wxACCEL_SHIFT : 0) |
                      (key.AltDown() ? wxACCEL_ALT : 0);
    int code = key.GetKeyCode();
    // The table holds upper-case letters, so a lower-case code is shifted: 'c' (99) becomes 'C'
    // (67).
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (const Shortcut& k : kShortcuts)
        if (k.flags == flags && k.key == code) return k.command;
    // 0 means the press is no shortcut.
    return 0;
}

wxAcceleratorTable MainShortcutTable() {
    std::vector<wxAcceleratorEntry> keys;
    for (const Shortcut& k : kShortcuts) keys.emplace_back(k.flags, k.key, k.command);
    return wxAcceleratorTable(static_cast<int>(keys.size()), keys.data());
}

}  // namespace ferrolyn
