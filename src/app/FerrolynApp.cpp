#include "app/FerrolynApp.h"

#include "app/DocumentTemplates.h"
#include "app/TransferConverters.h"
#include "document/DefaultData.h"
#include "document/ui/DocCommandLineHost.h"
#include "online/ShellCommand.h"
#include "frame/ui/CMainFrame.h"
#include "transfer/FtpClient.h"
#include "transfer/ui/FileTransferRunner.h"
#include "base/ui/PrintDialogs.h"

namespace ferrolyn {

FerrolynApp::FerrolynApp() {
    // Before any window or thread exists.
    FtpClient::GlobalInit();
    // A scripted run that is ended takes its macro's commands with it.
    ShellCommand::EndCommandsWhenEnded();
}

std::unique_ptr<ProgramData> FerrolynApp::MakeProgramData(Clock& clock, const Profile& profile) {
    return std::make_unique<DefaultData>(clock, profile);
}

std::unique_ptr<ITransferRunner> FerrolynApp::MakeTransferRunner(AppContext& context) {
    return std::make_unique<FileTransferRunner>(context,
                                                MakeTransferConverters(context.Data(), context.ProgressWindows()),
                                                [] { return CMainFrame::Get(); });
}

void FerrolynApp::RegisterTemplates(CMainFrame& frame, wxDocManager& manager) {
    RegisterDocumentTemplates(frame, manager);
    // Whichever view prints, its print dialog has no dead Preview button.
    OfferNoPrintPreview();
}

int FerrolynApp::RunCommandLine(const CommandLineOptions& options) { return RunDocumentCommandLine(*this, options); }

}  // namespace ferrolyn
