/*
 * Runs the pull and push commands of an auxiliary document. The configuration document to borrow
 * is chosen through the callback and brought online. One TransferRequest carrying its controller
 * address then goes to the runner. Every failed step ends the command with false and no request.
 */
#include "document/AuxTransfer.h"

#include "model/TransferKind.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// The chosen configuration document, online; null when the command ends.
IAuxLinkDocument* OnlineDocument(const AuxTransfer& transfer) {
    IAuxLinkDocument* doc = transfer.selectConfigDocument ? transfer.selectConfigDocument() : nullptr;
    // False from EnsureOnline means the user was already told why; a document still offline after
    // it gets its own message here.
    if (!doc || !doc->EnsureOnline(false)) return nullptr;
    if (!doc->IsOnline()) {
        ShowPlainMessage("Please connect " + doc->Title() + " to an Tarnwick, then try again.");
        return nullptr;
    }
    return doc;
}

// Hands the runner the request for the document's controller.
bool Run(const AuxTransfer& transfer, IAuxLinkDocument& doc, TransferKind kind, TransferDirection direction,
         const std::string& localPath,
         ConfigSession* session) {
    if (!transfer.runner) return false;
    TransferRequest request;
    request.kind = kind;
    request.direction = direction;
    request.controllerAddress = doc.GetIPAddressText();
    request.localPath = localPath;
    request.doNotOpen = false;
    request.session = session;
    transfer.runner->RunTransfer(request);
    return true;
}

}  // namespace

bool AuxPull(const AuxTransfer& transfer, const AuxFile& file) {
    // A busy program refuses the command before any document is chosen or any message is shown.
    if (transfer.busy) return false;
    IAuxLinkDocument* doc = OnlineDocument(transfer);
    if (!doc) return false;
    return Run(transfer, *doc, file.kind, TransferDirection::Pull, {}, nullptr);
}

bool AuxPush(const AuxTransfer& transfer, const AuxFile& file) {
    if (transfer.busy) return false;
    // The check for unsaved changes comes before a document is chosen, so a modified file never
    // asks for a connection.
    if (file.modified) {
        ShowPlainMessage("Please save file before attempting to push it to Tarnwick.");
        return false;
    }
    IAuxLinkDocument* doc = OnlineDocument(transfer);
    if (!doc) return false;
    return Run(transfer, *doc, file.kind, TransferDirection::Push, file.path,
               file.pushWithDocument ? doc->Session() : nullptr);
}

bool AuxTransferEnabled(bool busy, const std::vector<ConfigDocumentLink>& documents) {
    if (busy) return false;
    // Only a network link (port index 0) counts; an online serial document does not enable the
    // commands.
    for (const ConfigDocumentLink& d : documents)
        if (d.online && d.portIndex == 0) return true;
    return false;
}

}  // namespace ferrolyn
