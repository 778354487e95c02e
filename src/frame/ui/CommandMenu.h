#pragma once
// A popup menu of commands. Its items take ids of their own, since a menu
// item's id must fit in 16 bits and the program's commands (32769 and up)
// do not; a chosen item is carried out as its command.
#include <wx/menu.h>

#include <vector>

namespace ferrolyn {

class CommandMenu : public wxMenu {
public:
    // The item of a command; checkable ones mark the current choice among
    // several. Check items rather than radio items: a radio group always
    // marks one of its items, even when the current choice is none of them.
    wxMenuItem* AppendCommand(int command, const wxString& label, bool checkable = false);
    // The command of an item id, or 0.
    int CommandOf(int itemId) const;
    // The item that stands for a command, or null.
    wxMenuItem* ItemOf(int command) const;

private:
    static constexpr int kFirstItemId = 21000;
    std::vector<int> commands_;  // by item id - kFirstItemId
};

}  // namespace ferrolyn
