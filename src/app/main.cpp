#include <wx/app.h>

#include "app/FerrolynApp.h"
#include "document/ui/DocumentLinkUi.h"

namespace {
// The online-check box lives above the shell.
const bool kLinkHooked = (ferrolyn::InstallDocumentLinkUi(), true);
}  // namespace

wxIMPLEMENT_APP(ferrolyn::FerrolynApp);
