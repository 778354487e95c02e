/*
 * Rules on frame-level commands in one switch. File, help, options and exit commands follow the
 * busy flag, print preview is always off, the firmware upgrade needs an idle program with an
 * online configuration document, and the window manager is always on. App look ids get a radio
 * mark.
 */
#include "shell/CommandRules.h"

#include "resources/CommandIds.h"
#include "shell/AppLook.h"

namespace ferrolyn {

std::optional<CommandState> FrameCommandState(int id, const FrameCommandContext& c) {
    switch (id) {
        case ID_NEW_REPORT:
        case ID_NEW_TRANSLATION:
        case ID_NEW_EQUATIONSET:
        case ID_NEW_DRIVERDB:
        case ID_FILE_NEW:
        case ID_FILE_OPEN:
        case ID_FILE_CLOSE:
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS:
        case ID_FILE_PRINT_SETUP:
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_DIRECT:
        case ID_GENERAL_OPTS:
        case ID_APP_EXIT:
        case ID_HELP_FINDER:
        case ID_HELP:
        case ID_CONTEXT_HELP:
            // checked stays unset because none of these commands carries a mark.
            return CommandState{!c.busy, std::nullopt};
        case ID_FILE_PRINT_PREVIEW:
            return CommandState{false, std::nullopt};
        case ID_UPGRADEFIRMWARE:
            // All three must hold: not busy, a configuration document active, and its link online.
            return CommandState{!c.busy && c.activeIsConfigDocument && c.activeConfigOnline, std::nullopt};
        case ID_WINDOW_MANAGER:
            return CommandState{true, std::nullopt};
        default:
            break;
    }
    // Look ids fall outside the switch. They are always enabled and checked only when they equal
    // currentLook; with currentLook 210, id 210 gives checked true and any other look id gives
    // false.
    if (IsAppLookId(id)) return CommandState{true, id == c.currentLook};
    return std::nullopt;
}

}  // namespace ferrolyn
