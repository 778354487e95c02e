#pragma once
// The rules that enable a configuration document's ribbon commands, as
// functions of the busy state and the document's link, so that every window
// that asks gets the same answer. Each command names its rule in the
// document's command table (document/ui/CFerrolynDoc), beside its handler;
// the firmware update is the main frame's (base/CommandRules).

namespace ferrolyn {

class ConfigSession;

struct DocumentCommandContext {
    // A progress window exists.
    bool busy = false;
    // A transfer or a wait holds the document's link (DocumentLink::Use).
    bool linkInUse = false;
    int linkState = 0;
    // -1 no port, 0 the network, n the serial port COMn.
    int portIndex = -1;
    // The document has a protocol object.
    bool protocol = false;
    // The configuration window has a directory or subdirectory selected.
    bool selection = false;
    // The link was lost while the controller may still be in Program mode.
    bool logoutOwed = false;
};

enum class DocumentRule {
    // The link's settings can change or the link reopen: a link is set up
    // and no transfer or wait uses it.
    LinkIdle,
    // The link can be dropped: it is up, or a logout is owed over a lost
    // one, and no transfer or wait uses it.
    LinkDroppable,
    // Connected, a quick connect included.
    Connected,
    // Connected beyond a quick connect, which stops at Read Only.
    Programmable,
    // Connected, with a directory or subdirectory selected.
    ConnectedSelection,
    // Connected over the network, where the controller's file server is.
    FileServer,
};

// Whether a command of the rule is enabled; nothing is while busy.
bool DocumentRuleAllows(DocumentRule rule, const DocumentCommandContext& context);

// The context of a session's document now; busy and selection come from the
// windows.
DocumentCommandContext CommandContextOf(ConfigSession& session, bool busy, bool selection);

}  // namespace ferrolyn
