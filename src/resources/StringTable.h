#pragma once
// The program's string table: texts that are shown by id (ShowMessageId) or
// that several places share. Ids keep their historical numbers.
#include <string>

namespace ferrolyn {

enum StringId : int {
    IDS_SOCKETS_INIT_FAILED = 106,
    IDS_EDIT_MENU = 306,
};

// The text of a string id, or an empty text when the table has none.
std::string LoadStringId(int id);

}  // namespace ferrolyn
