#pragma once
// A configuration document's link commands in the program's windows: wait
// cursors, the communication settings dialog and the online-check box.
#include <wx/docview.h>
#include <wx/window.h>

#include "document/ConfigSession.h"
#include "document/DocumentLink.h"
#include "platform/Profile.h"

namespace ferrolyn {

// A wx document that works through a configuration session.
class SessionDocument {
public:
    virtual ~SessionDocument() = default;
    virtual ConfigSession& Session() = 0;
};

// The session of a wx document, or null for any other document.
inline ConfigSession* SessionOf(wxDocument* document) {
    auto* owner = dynamic_cast<SessionDocument*>(document);
    return owner ? &owner->Session() : nullptr;
}

// The three link commands, each under a wait cursor.
void RunRetryComm(DocumentLink& link);
void RunGoOffline(DocumentLink& link);
// The communication settings dialog over `parent`, offering the serial
// ports `profile` maps; on OK the document takes the settings and
// reconnects as they require.
void RunDocOptions(DocumentLink& link, wxWindow* parent, const Profile& profile);

}  // namespace ferrolyn
