#pragma once
// The application object: start-up in its fixed order, the orderly end.
#include <wx/app.h>
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/CommandLine.h"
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
    int OnRun() override;
    int OnExit() override;

    const GeneralOptions& Options() const { return options_; }
    // Opens a document through the document manager; refused with "Unable
    // to open file at this time." while a progress window runs.
    wxDocument* OpenDocumentFile(const std::string& path);
    CFerrolynDocManager* DocManager() const { return docManager_; }
    // The exit status of the process: non-zero when start-up failed.
    int StartupStatus() const { return startupStatus_; }

    // The program's own switches, read at the end of start-up.
    const CommandLineOptions& CommandLine() const { return commandLine_; }
    // Carries the switches out once the main loop runs. The program hands
    // it in: the shell cannot name the configuration document. It returns 0,
    // or the status the process ends with because a switch's step failed.
    using CommandLineRunner = std::function<int(CFerrolynApp&, const CommandLineOptions&)>;
    int CommandLineStatus() const { return commandLineStatus_; }
    static void SetCommandLineRunner(CommandLineRunner runner);

    // Tests run start-up without touching the user's profile by setting this
    // before OnInit (empty: the default location).
    std::string profilePath;
    // Tests answer start-up messages through their own back-end (not owned).
    MessageBackend* messageBackendOverride = nullptr;

private:
    bool Startup();
    void RunCommandLine();

    std::unique_ptr<WxMessageBackend> messages_;
    CFerrolynDocManager* docManager_ = nullptr;
    GeneralOptions options_;
    int startupStatus_ = 0;
    int commandLineStatus_ = 0;
    CommandLineOptions commandLine_;
};

}  // namespace ferrolyn

wxDECLARE_APP(ferrolyn::CFerrolynApp);
