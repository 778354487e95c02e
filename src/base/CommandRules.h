#pragma once
// The enabled and checked states of the commands that the command table
// (resources/Commands.h) rules on without asking a document: a function of
// the busy state, the active document and the look.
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

// The state the table's rule gives a command; nullopt when the active view
// or its document decides (and for ids the table does not hold).
std::optional<CommandState> FrameCommandState(int id, const FrameCommandContext& context);

// Whether the active view or its document decides the command's state:
// when none of them does, the command is greyed.
bool IsDocumentCommand(int id);

}  // namespace ferrolyn
