#pragma once
// The program's application object: the framework application's start-up, given the default
// data, the document templates and the command-line actions of the
// subsystems above the main frame.
#include "frame/ui/CFerrolynApp.h"

namespace ferrolyn {

class FerrolynApp : public CFerrolynApp {
public:
    FerrolynApp();

protected:
    std::unique_ptr<ProgramData> MakeProgramData(Clock& clock, const Profile& profile) override;
    // The file-transfer dialog, with the report and equation-set conversions.
    std::unique_ptr<ITransferRunner> MakeTransferRunner(AppContext& context) override;
    void RegisterTemplates(CMainFrame& frame, wxDocManager& manager) override;
    int RunCommandLine(const CommandLineOptions& options) override;
};

}  // namespace ferrolyn
