#include <wx/app.h>

#include "app/FerrolynApp.h"
#include "document/ui/DocumentLinkUi.h"
#include "views/OnlineEditWriter.h"

namespace {
// The online-check box lives above the shell.
const bool kLinkHooked = (ferrolyn::InstallDocumentLinkUi(), true);
// An edit on a live link is written to the controller by the document.
const bool kEditHooked = (ferrolyn::InstallOnlineEditWriter(), true);
}  // namespace

wxIMPLEMENT_APP(ferrolyn::FerrolynApp);
