#include "base/LinkPanes.h"

#include "base/LinkState.h"

namespace ferrolyn {

LinkPaneTexts ComputeLinkPanes(const ActiveLinkInfo& info) {
    LinkPaneTexts out;
    if (!info.hasDocument) {
        out.linkState = "   ";
        out.link = "   ";
        return out;
    }
    if (!info.isConfigDocument) return out;
    out.linkState = info.linkStateText;
    // A document without a link says so: another document's link text left
    // beside it would name a controller it does not talk to.
    out.link = info.linkState != kLinkReleased && info.hasProtocol ? info.protocolDescription : "Comm Not Enabled";
    return out;
}

}  // namespace ferrolyn
