#pragma once
// The application object: start-up in its fixed order, the orderly end.
#include <wx/app.h>
#include <wx/docview.h>

#include <memory>
#include <string>

#include "shell/GeneralOptions.h"

namespace ferrolyn {

class WxMessageBackend;
class CFerrolynDocManager;
class MessageBackend;

class CFerrolynApp : public wxApp {
public:
    CFerrolynApp();
    ~CFerrolynApp() override;

    bool OnInit() override;
    int OnExit() override;

    const GeneralOptions& Options() const { return options_; }
    // Opens a document through the document manager; refused with "Unable
    // to open file at this time." while a progress window runs.
    wxDocument* OpenDocumentFile(const std::string& path);
    CFerrolynDocManager* DocManager() const { return docManager_; }
    // The exit status of the process: non-zero when start-up failed.
    int StartupStatus() const { return startupStatus_; }

    // Tests run start-up without touching the user's profile by setting this
    // before OnInit (empty: the default location).
    std::string profilePath;
    // Tests answer start-up messages through their own back-end (not owned).
    MessageBackend* messageBackendOverride = nullptr;

private:
    bool Startup();

    std::unique_ptr<WxMessageBackend> messages_;
    CFerrolynDocManager* docManager_ = nullptr;
    GeneralOptions options_;
    int startupStatus_ = 0;
};

}  // namespace ferrolyn

wxDECLARE_APP(ferrolyn::CFerrolynApp);
