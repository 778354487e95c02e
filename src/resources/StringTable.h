#pragma once
// The program's string table: texts that are shown by id (ShowMessageId) or
// that several places share. Ids keep their historical numbers.
#include <string>

namespace ferrolyn {

enum StringId : int {
    IDS_SOCKETS_INIT_FAILED = 106,
    IDS_EDIT_MENU = 306,
    IDS_MAINFRAME_TITLE = 3,      // also the main frame's resource id
    IDS_WINDOWS_MANAGER = 13,
};

// The templates' document strings are found under their resource ids
// (resources/CommandIds.h): "\n"-separated window title, document name,
// new-file name, filter name, filter extensions, file type id and name.
// Command prompts and tooltip titles live in the command table
// (resources/Commands.h).

// The text of a string id, or an empty text when the table has none.
std::string LoadStringId(int id);

}  // namespace ferrolyn
