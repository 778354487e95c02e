#pragma once
// Carries the program's own switches out on the running application: the
// document manager opens or creates the configuration document, its link
// connects, the framework saves it, the main window closes.
#include <wx/docview.h>

#include "shell/CommandLine.h"

namespace ferrolyn {

class CFerrolynApp;
class DocumentLink;

class DocCommandLineHost : public CommandLineHost {
public:
    explicit DocCommandLineHost(CFerrolynApp& app) : app_(app) {}

    bool OpenDocument(const std::string& path) override;
    bool NewDocument() override;
    bool SelectTarget() override;
    uint32_t GetIPAddress() override;
    void SetIPAddress(uint32_t address) override;
    bool EnsureOnline() override;
    void DropLink() override;
    bool ReopenLink() override;
    bool SaveAs(const std::string& path) override;
    void CloseMainWindow() override;

private:
    CFerrolynApp& app_;
    wxDocument* document_ = nullptr;
    DocumentLink* link_ = nullptr;
};

int RunDocumentCommandLine(CFerrolynApp& app, const CommandLineOptions& options);

}  // namespace ferrolyn
