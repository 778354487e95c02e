#pragma once
// Hooks a configuration document's link up to the program's windows: the
// main frame's status panes, wait cursors, the communication settings
// dialog, the online-check box and the serial ports that all documents share.
#include <wx/window.h>

#include "document/DocumentLink.h"

namespace ferrolyn {

class PortTable;

// A wx document that carries a configuration's link.
class LinkedDocument {
public:
    virtual ~LinkedDocument() = default;
    virtual DocumentLink& Link() = 0;
};

// The serial ports of this process, shared by every configuration document.
PortTable& ApplicationPortTable();

// Gives the link the shared serial ports; its status texts go to the
// main frame through the shell.
void AttachLinkToFrame(DocumentLink& link);

// The three link commands, each under a wait cursor.
void RunRetryComm(DocumentLink& link);
void RunGoOffline(DocumentLink& link);
// The communication settings dialog over `parent`; on OK the document
// takes the settings and reconnects as they require.
void RunDocOptions(DocumentLink& link, wxWindow* parent);

// Installs the online-check box and the command-line actions; the program
// calls it once before start-up.
void InstallDocumentLinkUi();

}  // namespace ferrolyn
