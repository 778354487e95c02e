#include <wx/app.h>

#include "app/DocumentTemplates.h"
#include "shell/ui/CFerrolynApp.h"
#include "shell/ui/CMainFrame.h"

namespace {
// Start-up registers the templates through the frame; the shell cannot name
// the document classes, so the program hands it this function.
const bool kTemplatesHooked = (ferrolyn::CMainFrame::SetTemplateRegistrar(&ferrolyn::RegisterDocumentTemplates), true);
}  // namespace

wxIMPLEMENT_APP(ferrolyn::CFerrolynApp);
