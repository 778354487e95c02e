#pragma once
// The texts of the status bar's two link panes for the active window.
#include <optional>
#include <string>

namespace ferrolyn {

// The window facts the panes depend on.
struct ActiveLinkInfo {
    bool hasDocument = false;        // an active document window with a document
    bool isConfigDocument = false;   // ... which is a configuration document
    int linkState = 0;               // its LinkState
    std::string linkStateText;       // LinkStateNames[linkState]
    bool hasProtocol = false;
    std::string protocolDescription;
};

struct LinkPaneTexts {
    // nullopt: the pane keeps its last text.
    std::optional<std::string> linkState;
    std::optional<std::string> link;
};

// No document: "   " in both. A configuration document: its link-state text,
// and the protocol's description while it has a link, else "Comm Not
// Enabled". Other documents leave both panes as they were.
LinkPaneTexts ComputeLinkPanes(const ActiveLinkInfo& info);

}  // namespace ferrolyn
