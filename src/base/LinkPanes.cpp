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
    if (info.linkState != kLinkReleased && info.hasProtocol) out.link = info.protocolDescription;
    return out;
}

}  // namespace ferrolyn
