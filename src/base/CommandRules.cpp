/*
 * Looks up the command's rule in the command table and turns it into an enabled and checked state
 * from the frame context alone. It returns nullopt when the active view or its document must
 * decide, and for ids the table lacks.
 */
#include "base/CommandRules.h"

#include "resources/Commands.h"

namespace ferrolyn {

std::optional<CommandState> FrameCommandState(int id, const FrameCommandContext& c) {
    const Command* command = FindCommand(id);
    if (!command) return std::nullopt;
    switch (command->rule) {
        case CommandRule::Always: return CommandState{true, std::nullopt};
        case CommandRule::Never: return CommandState{false, std::nullopt};
        case CommandRule::NotBusy: return CommandState{!c.busy, std::nullopt};
        case CommandRule::ActiveConfigOnline:
            return CommandState{!c.busy && c.activeIsConfigDocument && c.activeConfigOnline, std::nullopt};
        case CommandRule::Look: return CommandState{true, id == c.currentLook};
        // A busy frame greys the command outright. Otherwise nullopt hands the decision to the
        // document, as for CommandRule::Document.
        case CommandRule::DocumentNotBusy:
            if (c.busy) return CommandState{false, std::nullopt};
            return std::nullopt;
        case CommandRule::Document: return std::nullopt;
    }
    return std::nullopt;
}

bool IsDocumentCommand(int id) {
    const Command* command = FindCommand(id);
    return command && (command->rule == CommandRule::Document || command->rule == CommandRule::DocumentNotBusy);
}

}  // namespace ferrolyn
