#pragma once
// The enabled states of the commands the main frame decides itself, as a
// function of the busy state and the active document. Documents and views
// decide their own commands.
#include <optional>

namespace ferrolyn {

struct FrameCommandContext {
    bool busy = false;
    // The active document window shows a configuration document ...
    bool activeIsConfigDocument = false;
    // ... whose link is present with the state Read Only or better.
    bool activeConfigOnline = false;
    int currentLook = 210;
};

struct CommandState {
    bool enabled = true;
    std::optional<bool> checked;  // set for radio-marked commands
};

// The state of a command the main frame rules on; nullopt for every other
// command (the documents and views decide those).
std::optional<CommandState> FrameCommandState(int id, const FrameCommandContext& context);

}  // namespace ferrolyn
