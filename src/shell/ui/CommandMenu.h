#pragma once
// A popup menu of commands. Its items take ids of their own, since a menu
// item's id must fit in 16 bits and the program's commands (32769 and up)
// do not; a chosen item is carried out as its command.
#include <wx/menu.h>

#include <vector>

namespace ferrolyn {

class CommandMenu : public wxMenu {
public:
    // The item of a command; radio items for a choice among several.
    wxMenuItem* AppendCommand(int command, const wxString& label, bool radio = false);
    // The command of an item id, or 0.
    int CommandOf(int itemId) const;
    // The item that stands for a command, or null.
    wxMenuItem* ItemOf(int command) const;

private:
    static constexpr int kFirstItemId = 21000;
    std::vector<int> commands_;  // by item id - kFirstItemId
};

}  // namespace ferrolyn
