#include <wx/app.h>

#include "app/DocumentTemplates.h"
#include "document/ui/DocumentLinkUi.h"
#include "shell/ui/CFerrolynApp.h"
#include "shell/ui/CMainFrame.h"
#include "views/OnlineEditWriter.h"

namespace {
// Start-up registers the templates through the frame; the shell cannot name
// the document classes, so the program hands it this function.
const bool kTemplatesHooked = (ferrolyn::CMainFrame::SetTemplateRegistrar(&ferrolyn::RegisterDocumentTemplates), true);
// The online-check box and the command-line actions live above the shell too.
const bool kLinkHooked = (ferrolyn::InstallDocumentLinkUi(), true);
// An edit on a live link is written to the controller by the document.
const bool kEditHooked = (ferrolyn::InstallOnlineEditWriter(), true);
}  // namespace

wxIMPLEMENT_APP(ferrolyn::CFerrolynApp);
