/*
 * Checks ribbon command rules against a snapshot of one document's state. CommandContextOf gathers
 * the snapshot from the session's document and link, and DocumentRuleAllows turns it into a yes or
 * no for each rule.
 */
#include "document/DocumentCommandState.h"

#include "document/ConfigSession.h"
#include "base/LinkState.h"

namespace ferrolyn {

bool DocumentRuleAllows(DocumentRule rule, const DocumentCommandContext& c) {
    if (c.busy) return false;
    // Connected needs a port, a protocol object and a link state of at least Read Only, so a quick
    // connect counts too.
    const bool connected = c.portIndex != -1 && c.protocol && c.linkState >= kLinkReadOnly;
    switch (rule) {
        // Changing, dropping or reopening the link under a transfer or a wait
        // that uses it would move that transfer to another controller.
        case DocumentRule::LinkIdle: return !c.linkInUse && c.linkState != kLinkNone;
        // A lost link still allows a drop while a logout is owed, so that logout can be sent.
        case DocumentRule::LinkDroppable: return !c.linkInUse && (c.linkState >= kLinkReadOnly || c.logoutOwed);
        case DocumentRule::Connected: return connected;
        case DocumentRule::Programmable: return connected && c.linkState >= kLinkLimitedAccess;
        case DocumentRule::ConnectedSelection: return connected && c.selection;
        case DocumentRule::FileServer: return connected && c.portIndex == 0;
    }
    // Reached only by a value outside the enum's cases.
    return false;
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
    c.logoutOwed = session.Link().LogoutOwed();
    return c;
}

}  // namespace ferrolyn
