#pragma once
// The terminal's command buttons: one per two-letter controller command, in
// nine ribbon panels. Each button has two string-table entries: its id gives
// "syntax\ntitle" (prompt and tooltip), its id + 125 the text it puts into
// the command line ("XX " to be completed, or "XX\r\n" to run at once).
#include <string>

namespace ferrolyn {

struct CommandButton {
    const char* caption;  // the two letters
    int id;
    const char* title;
    const char* syntax;
    bool runsAtOnce;
};

struct CommandPanel {
    const char* label;
    const char* keyTip;
    const CommandButton* buttons;
    int count;
};

constexpr int kCommandTextOffset = 125;
constexpr int kCommandPanelCount = 9;

// The panels in ribbon order.
extern const CommandPanel CommandPanels[kCommandPanelCount];

// The button of a command id, or null.
const CommandButton* FindCommandButton(int id);

// The string-table text of a button's id or of its id + 125; empty for any
// other id.
std::string CommandButtonString(int id);

}  // namespace ferrolyn
