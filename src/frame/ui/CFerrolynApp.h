#pragma once
// The application object: start-up in its fixed order, the orderly end. It
// builds the application context; what the main frame's layer cannot name (the default
// data, the document templates, the command-line actions) the program's own
// application class (src/app) supplies by overriding the hooks below.
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/RunOnlyFolder.h"
#include "platform/ui/EventLoopClock.h"
#include "frame/AppContext.h"
#include "base/CommandLine.h"

namespace ferrolyn {

class InstanceServer;
class WxMessageBackend;
class CFerrolynDocManager;
class CMainFrame;
class ModalWindowGuard;
class MessageBackend;
class SilentGate;

class CFerrolynApp : public wxApp {
public:
    CFerrolynApp();
    ~CFerrolynApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // An exception that escapes an event handler ends that handler only: a
    // message names the command (or says that an operation failed), the
    // documents stay open and the program goes on.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    // A silent run writes a failed framework check to standard error instead
    // of stopping at the framework's dialog.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;
    // Shows "<subject> could not be completed: <reason>." for the exception
    // being handled (call it from a catch block) and makes the exit status
    // say so, unless an earlier step failed.
    void ReportException(const std::string& subject) const;

    // Built by start-up; valid until the object goes.
    AppContext& Context() const { return *context_; }
    // The main window, or null before start-up and after it closed.
    CMainFrame* Frame() const;
    // Opens a document through the document manager; refused with "Unable
    // to open file at this time." while a progress window runs.
    wxDocument* OpenDocumentFile(const std::string& path);
    CFerrolynDocManager* DocManager() const { return docManager_; }
    // The exit status of the process: non-zero when start-up failed.
    int StartupStatus() const { return startupStatus_; }

    // The program's own switches, read at the end of start-up.
    const CommandLineOptions& CommandLine() const { return commandLine_; }
    // 0, or the status the process ends with because a switch's step failed.
    int CommandLineStatus() const { return commandLineStatus_; }
    // A step that fails after the actions returned (the save after a played
    // macro). The first failure decides: a later one never replaces it.
    void SetCommandLineStatus(int status) {
        if (commandLineStatus_ == 0) commandLineStatus_ = status;
    }

protected:
    // The default database, its dictionaries and the serial ports, whose
    // waits take `clock` (the program's) and whose devices `profile` maps.
    virtual std::unique_ptr<ProgramData> MakeProgramData(Clock& clock, const Profile& profile) = 0;
    // The runner of every pull and push the documents ask for, made once
    // with the context; by default none, so transfers do nothing.
    virtual std::unique_ptr<ITransferRunner> MakeTransferRunner(AppContext& context);
    // Creates the document templates, in their registration order.
    virtual void RegisterTemplates(CMainFrame& frame, wxDocManager& manager) = 0;
    // Carries the switches out once the main loop runs; by default only
    // "-close" is honoured. Returns 0, or the status the process ends with
    // because a switch's step failed.
    virtual int RunCommandLine(const CommandLineOptions& options);

public:

    // Tests run start-up without touching the user's profile by setting this
    // before OnInit (empty: the default location).
    std::string profilePath;
    // Tests answer start-up messages through their own back-end (not owned).
    MessageBackend* messageBackendOverride = nullptr;
    // The folder of the channel through which a later start hands over the
    // file it was asked to open (empty: the user's runtime folder).
    std::string instanceFolder;
    // True when this start handed its file to the program already running
    // and ends without a window.
    bool HandedOff() const { return handedOff_; }
    // Whether this program receives the files of later starts.
    bool ServesInstances() const;

private:
    bool Startup();
    void StartInstanceServer();
    void OnInstanceTimer(wxTimerEvent& event);
    // Opens the files handed over by later starts, unless a modal window
    // or a progress window is up: then they wait for its end.
    void OpenHandedFiles();

    std::unique_ptr<WxMessageBackend> messages_;
    // Catches every modal window and log message of a silent run.
    std::unique_ptr<SilentGate> silentGate_;
    // Every wait of the program keeps the windows alive through it.
    EventLoopClock clock_;
    // The user's option file; the context and everything in it read it.
    std::unique_ptr<Profile> profile_;
    CFerrolynDocManager* docManager_ = nullptr;
    std::unique_ptr<AppContext> context_;
    int startupStatus_ = 0;
    // Mutable: the exception reports of const CallEventHandler set it.
    mutable int commandLineStatus_ = 0;
    mutable bool reportShown_ = false;
    CommandLineOptions commandLine_;
    bool handedOff_ = false;
    std::unique_ptr<InstanceServer> instanceServer_;
    // Files taken from later starts and not opened yet, each with the
    // start-up notification of the start that handed it over.
    struct HandedFile {
        std::string file;
        std::string startupId;
    };
    std::deque<HandedFile> handedFiles_;
    // The desktop's start-up notification of this start ($DESKTOP_STARTUP_ID
    // before the toolkit took it): passed on with a file handed over.
    std::string startupId_;
    // The data folder's home for this run alone when the user has no home
    // folder: made at start-up, removed at the end.
    RunOnlyFolder runOnlyDataHome_;
    bool handedOpenQueued_ = false;
    bool openingHanded_ = false;
    class ModalCount;
    std::unique_ptr<ModalCount> modals_;
    std::unique_ptr<ModalWindowGuard> modalGuard_;
    // Made once wx runs and ended in OnExit: a timer outlives nothing of wx.
    std::unique_ptr<wxTimer> instanceTimer_;
};

// Opens a file as a document of its own once the event being handled is
// done: an open that found an older file opens its converted copy so, after
// the framework has discarded the document of the first open.
void OpenDocumentLater(const std::string& path);

}  // namespace ferrolyn
