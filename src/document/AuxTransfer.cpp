#include "document/AuxTransfer.h"

#include "shell/Messages.h"

namespace ferrolyn {

namespace {

// The chosen configuration document, online; null when the command ends.
IAuxLinkDocument* OnlineDocument(const AuxTransfer& transfer) {
    IAuxLinkDocument* doc = transfer.selectConfigDocument ? transfer.selectConfigDocument() : nullptr;
    if (!doc || !doc->EnsureOnline(false)) return nullptr;
    if (!doc->IsOnline()) {
        ShowPlainMessage("Please connect " + doc->Title() + " to an Tarnwick, then try again.");
        return nullptr;
    }
    return doc;
}

bool Run(const AuxTransfer& transfer, const TransferRequest& request) {
    if (!transfer.runner) return false;
    transfer.runner->RunTransfer(request);
    return true;
}

}  // namespace

bool AuxPull(const AuxTransfer& transfer, const AuxFile& file) {
    if (transfer.busy) return false;
    IAuxLinkDocument* doc = OnlineDocument(transfer);
    if (!doc) return false;
    TransferRequest request;
    request.kind = file.kind;
    request.direction = 1;
    request.controllerAddress = doc->GetIPAddressText();
    request.doNotOpen = false;
    return Run(transfer, request);
}

bool AuxPush(const AuxTransfer& transfer, const AuxFile& file) {
    if (transfer.busy) return false;
    if (file.modified) {
        ShowPlainMessage("Please save file before attempting to push it to Tarnwick.");
        return false;
    }
    IAuxLinkDocument* doc = OnlineDocument(transfer);
    if (!doc) return false;
    TransferRequest request;
    request.kind = file.kind;
    request.direction = 0;
    request.controllerAddress = doc->GetIPAddressText();
    request.localPath = file.path;
    request.doNotOpen = false;
    request.session = file.pushWithDocument ? doc->Session() : nullptr;
    return Run(transfer, request);
}

bool AuxTransferEnabled(bool busy, const std::vector<ConfigDocumentLink>& documents) {
    if (busy) return false;
    for (const ConfigDocumentLink& d : documents)
        if (d.online && d.portIndex == 0) return true;
    return false;
}

}  // namespace ferrolyn
