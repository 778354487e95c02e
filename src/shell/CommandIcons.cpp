/*
 * Maps command ids to freedesktop icon names with a single switch; any id not listed gets null.
 * Several commands share one name: the two print commands, print setup and document options, and
 * each read or dump pair.
 */
#include "shell/CommandIcons.h"

#include "resources/CommandIds.h"

namespace ferrolyn {

// The returned pointers are string literals, so callers may keep them for the program's whole run
// and must not free them.
const char* CommandIconName(int id) {
    switch (id) {
        case ID_FILE_NEW: return "document-new";
        case ID_FILE_OPEN: return "document-open";
        case ID_FILE_SAVE: return "document-save";
        case ID_FILE_SAVE_AS: return "document-save-as";
        // ID_RIBBON_RECENT and ID_RIBBON_STYLE are ribbon-only ids from CommandIcons.h, but they
        // get icons here just like commands.
        case ID_RIBBON_RECENT: return "document-open-recent";
        case ID_UPGRADEFIRMWARE: return "software-update-available";
        case ID_FILE_PRINT: return "document-print";
        case ID_FILE_PRINT_DIRECT: return "document-print";
        case ID_FILE_PRINT_PREVIEW: return "document-print-preview";
        case ID_FILE_PRINT_SETUP: return "document-properties";
        case ID_FILE_CLOSE: return "window-close";
        case ID_APP_ABOUT: return "help-about";
        case ID_RIBBON_STYLE: return "preferences-desktop-appearance";
        case ID_APP_EXIT: return "application-exit";
        case ID_EDIT_PASTE: return "edit-paste";
        case ID_EDIT_CUT: return "edit-cut";
        case ID_EDIT_COPY: return "edit-copy";
        case ID_EDIT_FIND: return "edit-find";
        case ID_EDIT_CLEAR: return "edit-clear";
        case ID_EDIT_SELECT_ALL: return "edit-select-all";
        case ID_INSERT: return "list-add";
        case ID_EDIT_MOVEUP: return "go-up";
        case ID_EDIT_MOVEDOWN: return "go-down";
        // Pull brings data in from the controller, push sends it out.
        case ID_READALL: return "network-receive";
        // The "all" and "selected" variants share one icon, so only their captions tell them
        // apart.
        case ID_READSELECTED: return "network-receive";
        case ID_DUMPALL: return "network-transmit";
        case ID_DUMPSELECTED: return "network-transmit";
        case ID_DOWNLOADFILE: return "folder-download";
        case ID_UPLOADFILE: return "document-send";
        case ID_DOC_OPTIONS: return "document-properties";
        case ID_GENERAL_OPTS: return "preferences-system";
        case ID_RETRY_COMM: return "view-refresh";
        case ID_OFFLINE: return "network-offline";
        case ID_EMULATOR: return "utilities-terminal";
        case ID_RETRIEVE_TOTS: return "accessories-calculator";
        // Any id not listed above falls here, including commands a page adds at run time.
        default: return nullptr;
    }
}

}  // namespace ferrolyn
