#include "app/FerrolynApp.h"

#include "app/DocumentTemplates.h"
#include "document/DefaultData.h"
#include "document/ui/DocCommandLineHost.h"

namespace ferrolyn {

std::unique_ptr<ProgramData> FerrolynApp::MakeProgramData() { return std::make_unique<DefaultData>(); }

void FerrolynApp::RegisterTemplates(CMainFrame& frame, wxDocManager& manager) {
    RegisterDocumentTemplates(frame, manager);
}

int FerrolynApp::RunCommandLine(const CommandLineOptions& options) { return RunDocumentCommandLine(*this, options); }

}  // namespace ferrolyn
