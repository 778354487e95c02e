#include "document/DocumentCommandState.h"

#include "document/ConfigSession.h"
#include "shell/LinkState.h"
#include "resources/CommandIds.h"

namespace ferrolyn {

std::optional<bool> DocumentCommandState(int id, const DocumentCommandContext& c) {
    switch (id) {
        case ID_RETRY_COMM:
        case ID_DOC_OPTIONS:
        case ID_OFFLINE:
        case ID_READALL:
        case ID_EMULATOR:
        case ID_DUMPALL:
        case ID_READSELECTED:
        case ID_DUMPSELECTED:
        case ID_RETRIEVE_TOTS:
        case ID_DOWNLOADFILE:
        case ID_UPLOADFILE:
            break;
        default:
            return std::nullopt;
    }
    if (c.busy) return false;
    const bool connected = c.portIndex != -1 && c.protocol && c.linkState >= kLinkReadOnly;
    switch (id) {
        // Changing, dropping or reopening the link under a transfer or a wait
        // that uses it would move that transfer to another controller.
        case ID_RETRY_COMM:
        case ID_DOC_OPTIONS:
            return !c.linkInUse && c.linkState != kLinkNone;
        case ID_OFFLINE:
            return !c.linkInUse && c.linkState >= kLinkReadOnly;
        case ID_READALL:
        case ID_EMULATOR:
            return connected;
        // A quick connect stops at Read Only: a full push needs more.
        case ID_DUMPALL:
            return c.portIndex != -1 && c.protocol && c.linkState >= kLinkLimitedAccess;
        case ID_READSELECTED:
        case ID_DUMPSELECTED:
            return connected && c.selection;
        case ID_RETRIEVE_TOTS:
            return c.portIndex != -1 && c.protocol && c.linkState >= kLinkReadOnly;
        // The controller's file server is reached over the network only.
        case ID_DOWNLOADFILE:
        case ID_UPLOADFILE:
            return c.portIndex == 0 && c.protocol && c.linkState >= kLinkReadOnly;
        default:
            return std::nullopt;
    }
}

DocumentCommandContext CommandContextOf(ConfigSession& session, bool busy, bool selection) {
    const ConfigDocument& doc = session.Document();
    DocumentCommandContext c;
    c.busy = busy;
    c.linkInUse = session.Link().InUse();
    c.linkState = doc.GetLinkStateValue();
    c.portIndex = doc.GetPortIndex();
    c.protocol = doc.GetProtocol() != nullptr;
    c.selection = selection;
    return c;
}

}  // namespace ferrolyn
