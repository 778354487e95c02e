#include "resources/StringTable.h"

#include <map>

namespace ferrolyn {
namespace {

const std::map<int, const char*>& Table() {
    static const std::map<int, const char*> table = {
        {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
        {IDS_EDIT_MENU, "Edit"},
    };
    return table;
}

}  // namespace

std::string LoadStringId(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? std::string() : std::string(it->second);
}

}  // namespace ferrolyn
