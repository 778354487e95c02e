#pragma once
// One file exchange with a controller as a document asks for it, and the
// runner that carries it out: the file-transfer dialog in the program, a
// recorder in window tests. The program makes its runner once and every
// document reaches it through the application context.
#include <string>

#include "model/TransferKind.h"

namespace ferrolyn {

class ConfigSession;

// What a document hands to the file-transfer and download dialogs. A value on
// the caller's stack; the dialog copies every field.
struct TransferRequest {
    TransferKind kind = TransferKind::Firmware;
    TransferDirection direction = TransferDirection::Push;
    std::string controllerAddress;
    std::string localPath;
    bool doNotOpen = true;
    ConfigSession* session = nullptr;  // whose link the transfer uses; not owned
};

// Runs one file exchange with the controller to its end.
class ITransferRunner {
public:
    virtual ~ITransferRunner() = default;
    virtual void RunTransfer(const TransferRequest& request) = 0;
    // The choice of a controller file to pull from the controller at
    // `controllerAddress` (the download dialog), then its pull; session: the
    // configuration document whose link the pull may use, or null.
    virtual void RunDownload(const std::string& /*controllerAddress*/, ConfigSession* /*session*/) {}
};

}  // namespace ferrolyn
