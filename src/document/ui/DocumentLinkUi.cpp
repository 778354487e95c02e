/*
 * Runs the link's Retry Comm, Go Offline and options commands under a busy cursor. Go Offline and
 * the options dialog do nothing while the link is in use.
 */
#include "document/ui/DocumentLinkUi.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "link/ui/CTarnOptions.h"

namespace ferrolyn {

void RunRetryComm(DocumentLink& link) {
    wxBusyCursor wait;
    link.OnRetryComm();
}

void RunGoOffline(DocumentLink& link) {
    // A transfer or a wait that uses the link keeps it.
    if (link.InUse()) return;
    wxBusyCursor wait;
    link.OnGoOffline();
}

void RunDocOptions(DocumentLink& link, wxWindow* parent, const Profile& profile) {
    if (link.InUse()) return;
    PortEnumerator ports(profile);
    CTarnOptions dialog(parent, link.GetCommOptions(), ports);
    // Cancel leaves the link's settings untouched.
    if (dialog.ShowModal() != wxID_OK) return;
    wxBusyCursor wait;
    link.ApplyCommOptions(dialog.Options());
}

}  // namespace ferrolyn
