#include "document/ui/DocumentLinkUi.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "document/ui/DocCommandLineHost.h"
#include "link/PortTable.h"
#include "link/ui/CTarnOptions.h"
#include "link/ui/TimeOut_Dlg.h"
#include "shell/ui/CFerrolynApp.h"
#include "shell/ui/CMainFrame.h"

namespace ferrolyn {

PortTable& ApplicationPortTable() {
    static PortTable table;
    return table;
}

void AttachLinkToFrame(DocumentLink& link) {
    // Status texts reach the main frame through the shell's sink.
    link.SetStatusSink(nullptr);
    link.Document().SetPortTable(&ApplicationPortTable());
}

void RunRetryComm(DocumentLink& link) {
    wxBusyCursor wait;
    link.OnRetryComm();
}

void RunGoOffline(DocumentLink& link) {
    wxBusyCursor wait;
    link.OnOffline();
}

void RunDocOptions(DocumentLink& link, wxWindow* parent) {
    CTarnOptions dialog(parent, link.GetCommOptions());
    if (dialog.ShowModal() != wxID_OK) return;
    wxBusyCursor wait;
    link.ApplyCommOptions(dialog.Options());
}

void InstallDocumentLinkUi() {
    InstallOnlineCheckBox();
    CFerrolynApp::SetCommandLineRunner(&RunDocumentCommandLine);
}

}  // namespace ferrolyn
