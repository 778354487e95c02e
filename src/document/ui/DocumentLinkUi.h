#pragma once
// A configuration document's link commands in the program's windows: wait
// cursors, the communication settings dialog and the online-check box.
#include <wx/window.h>

#include "document/DocumentLink.h"

namespace ferrolyn {

// A wx document that carries a configuration's link.
class LinkedDocument {
public:
    virtual ~LinkedDocument() = default;
    virtual DocumentLink& Link() = 0;
};

// The three link commands, each under a wait cursor.
void RunRetryComm(DocumentLink& link);
void RunGoOffline(DocumentLink& link);
// The communication settings dialog over `parent`; on OK the document
// takes the settings and reconnects as they require.
void RunDocOptions(DocumentLink& link, wxWindow* parent);

// Installs the online-check box; the program calls it once before start-up.
void InstallDocumentLinkUi();

}  // namespace ferrolyn
