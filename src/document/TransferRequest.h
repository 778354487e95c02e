#pragma once
// What a document hands to the file-transfer and download dialogs. A value on
// the caller's stack; the dialog copies every field.
#include <string>

namespace ferrolyn {

class ConfigSession;

struct TransferRequest {
    int kind = 0;       // TransferKind code
    int direction = 0;  // 0 push to the controller, 1 pull from it
    std::string controllerAddress;
    std::string localPath;
    bool doNotOpen = true;
    ConfigSession* session = nullptr;  // whose link the transfer uses; not owned
};

}  // namespace ferrolyn
