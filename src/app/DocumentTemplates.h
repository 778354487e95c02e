#pragma once
// The program's document templates, registered with the document manager in
// their fixed order, and File New's list. Lives here, above every
// subsystem, because it names their document and view classes.
#include <wx/docview.h>

namespace ferrolyn {

class CMainFrame;

void RegisterDocumentTemplates(CMainFrame& frame, wxDocManager& manager);

}  // namespace ferrolyn
