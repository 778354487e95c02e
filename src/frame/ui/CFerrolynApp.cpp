#include "frame/ui/CFerrolynApp.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/stockitem.h>

#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "platform/DataFolders.h"
#include "platform/NumberParse.h"
#include "platform/ui/WxProfile.h"
#include "platform/ui/WxText.h"
#include "base/CommLog.h"
#include "base/InstanceChannel.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/SilentGate.h"
#include "base/ui/WxMessageBackend.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "resources/StringTable.h"
#include "base/BusyCounter.h"
#include "base/Progress.h"
#include "frame/ui/CFerrolynDocManager.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CProgressWnd.h"
#include "base/ui/ModalWindowGuard.h"

namespace ferrolyn {

namespace {

// Later starts may hand over more files than anyone opens at once; beyond
// this many waiting, their requests stay unanswered and they open the file
// themselves.
constexpr size_t kMaxHandedFiles = 32;
// How long a start waits for the program that claimed the channel to
// listen: its start-up on a loaded machine, not a program that hangs.
constexpr int kHandOffWaitMs = 20000;

// The reason of the exception being handled, in words.
std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}

// The name a user knows a command by: the caption of its button, else its
// title in the string table (the terminal's command buttons), else the
// framework's label of a stock command; empty when it has none.
std::string CommandName(int id) {
    if (const Command* command = FindCommand(id)) return command->caption;
    const std::string text = LoadStringId(id);
    const size_t split = text.rfind('\n');
    const std::string title = split == std::string::npos ? text : text.substr(split + 1);
    if (!title.empty()) return title;
    return wxIsStockID(static_cast<wxWindowID>(id)) ? ToUtf8(wxGetStockLabel(id, wxSTOCK_NOFLAGS)) : std::string();
}

bool IsCommandEvent(const wxEvent& event) {
    const wxEventType type = event.GetEventType();
    return type == wxEVT_MENU || type == wxEVT_BUTTON || type == wxEVT_RIBBONBUTTONBAR_CLICKED;
}

// The time of the user's action that a start-up notification id carries
// ("..._TIME<n>"); the toolkit's "now" when it carries none.
guint32 StartupIdTime(const std::string& id) {
    const size_t at = id.rfind("_TIME");
    if (at == std::string::npos) return GDK_CURRENT_TIME;
    const auto time = ParseNumber<uint32_t>(id.substr(at + 5));
    return time ? *time : GDK_CURRENT_TIME;
}

// Brings the window up for a file a later start handed over. With that
// start's notification id the desktop's "starting" feedback ends here, and
// the raise carries the time of the user's click, so that the window
// manager lets it come to the front rather than just flash in the task bar.
void RaiseForStart(wxTopLevelWindow& window, const std::string& startupId) {
    GtkWidget* widget = window.GetHandle();
    if (startupId.empty() || !widget || !GTK_IS_WINDOW(widget)) {
        window.Raise();
        return;
    }
    gtk_window_set_startup_id(GTK_WINDOW(widget), startupId.c_str());
    gtk_window_present_with_time(GTK_WINDOW(widget), StartupIdTime(startupId));
}

}  // namespace

// Counts the modal windows up (message boxes included): a handed file
// waits for them to close.
class CFerrolynApp::ModalCount : public wxModalDialogHook {
public:
    ModalCount() { Register(); }
    int Open() const { return open_; }

protected:
    int Enter(wxDialog*) override {
        ++open_;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {
        if (open_ > 0) --open_;
    }

private:
    int open_ = 0;
};

CFerrolynApp::CFerrolynApp() {
    // Read before the toolkit starts: it takes the variable out of the
    // environment for its own first window.
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) startupId_ = id;
}

CFerrolynApp::~CFerrolynApp() {
    if (GetMessageBackend() == messages_.get()) SetMessageBackend(nullptr);
    // Here rather than in OnExit, which a start that failed never reaches.
    RemoveRunOnlyFolder(runOnlyDataHome_);
}

bool CFerrolynApp::OnInit() {
    // wxApp::OnInit would parse the command line with wx's own parser and
    // reject the program's switches, so it is not called.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(ToUtf8(argv[i]));
    commandLine_ = ParseOwnCommandLine(args);
    // From the start: a scripted run whose start-up fails must end with its
    // message on standard output, not wait at a box nobody closes.
    if (commandLine_.silent) ConsoleMode = true;
    // Every program keeps its other windows disabled under a modal dialog,
    // whether or not it serves later starts. The gate, hooked in after it,
    // is asked first: a silent run's windows never reach the guard.
    modalGuard_ = std::make_unique<ModalWindowGuard>();
    silentGate_ = std::make_unique<SilentGate>();
    // Opening a file from the file manager while the program runs shows it
    // in the running program; this start then ends without a window. Files
    // opened together start programs together: the first to claim the
    // channel serves, and the others wait for it to listen.
    if (ServesInstances()) {
        instanceServer_ = std::make_unique<InstanceServer>(clock_);
        const std::string folder = instanceFolder.empty() ? DefaultInstanceFolder() : instanceFolder;
        if (!folder.empty() && IsHandOffCommandLine(commandLine_)) {
            if (HandOffOrClaim(*instanceServer_, folder, commandLine_.loadPath, kHandOffWaitMs, startupId_)) {
                handedOff_ = true;
                // The desktop shows this start as starting until it is
                // told otherwise: the program that took the file raises
                // its window with it, and this start, showing none, ends
                // its own notice (a program of an earlier version never
                // completes it).
                if (!startupId_.empty()) gdk_notify_startup_complete_with_id(startupId_.c_str());
                return true;
            }
        } else if (!folder.empty()) {
            instanceServer_->Claim(folder);
        }
    }
    if (!Startup()) {
        startupStatus_ = kExitStartFailed;
        return false;
    }
    if (ServesInstances()) StartInstanceServer();
    // The actions need the running main loop (nested waits pump it).
    CallAfter([this] {
        int status = 0;
        try {
            status = RunCommandLine(commandLine_);
        } catch (...) {
            ReportException("The command line's steps");
            status = kExitCommandFailed;
            // A script that asked to close is not left hanging.
            if (commandLine_.close)
                if (wxWindow* top = GetTopWindow()) top->Close();
        }
        // The first failure decides: an error reported while a step ran
        // came before the step's own end.
        SetCommandLineStatus(status);
    });
    return true;
}

int CFerrolynApp::RunCommandLine(const CommandLineOptions& options) {
    if (options.close) {
        if (wxWindow* top = GetTopWindow()) top->Close();
    }
    return 0;
}

std::unique_ptr<ITransferRunner> CFerrolynApp::MakeTransferRunner(AppContext&) { return nullptr; }

bool CFerrolynApp::Startup() {
    messages_ = std::make_unique<WxMessageBackend>();
    SetMessageBackend(messageBackendOverride ? messageBackendOverride : messages_.get());

    // The communication log opens before any window when DEBUG=YES; its
    // failure is a start-up message, so the box back-end comes first.
    if (DebugRequested()) OpenLogFile();

    // Sockets, OLE, the named instance mutex and taskbar integration have
    // no counterpart here: sockets need no initialisation on Linux, and
    // several instances may run at once by design.

    SetVendorName("Pellmor");
    SetAppName("Ferrolyn");
    auto profile = std::make_unique<WxProfile>(profilePath);
    if (profile->RunOnly())
        ShowPlainMessage(!profile->PassedOver().empty()
                             ? profile->PassedOver()
                             : "No home folder is known for this user: the options are kept for this run only.");
    profile_ = std::move(profile);
    context_ = std::make_unique<AppContext>(*profile_, MakeProgramData(clock_, *profile_), clock_,
                                            [this](AppContext& context) { return MakeTransferRunner(context); },
                                            CProgressWnd::Factory(clock_));

    DataFolderInputs inputs = CurrentDataFolderInputs();
    // With no home folder, the data folder lasts for this run, as the
    // options do: a private folder, seeded as a first start seeds.
    if (inputs.userDataHome.empty()) {
        const char* base = std::getenv("TMPDIR");
        runOnlyDataHome_ = MakeRunOnlyFolder({base ? base : "", "/tmp"});
        inputs.userDataHome = runOnlyDataHome_.path;
    }
    DataFolderResult folder = SettleDataFolder(inputs);
    if (!folder.ok) {
        ShowPlainMessage(folder.message);
        return false;
    }
    DataFolderPath = folder.folder;
    HoldTemplates(folder);
    // A template another user could have put there is said once, not used.
    if (!folder.notice.empty()) ShowPlainMessage(folder.notice.substr(0, folder.notice.size() - 1));

    // The main frame opens the default database at once.
    docManager_ = new CFerrolynDocManager;
    auto* frame = new CMainFrame(*context_);
    if (!context_->Data().OpenDefaultDatabase()) {
        if (IsMainLoopRunning()) ExitMainLoop();
        delete frame;
        return false;
    }
    // The data and column dictionaries, from the default database, are read
    // while the window is built; nothing reads them before they are done.
    context_->Data().StartDictionaries();
    // The thirteen templates, in their registration order.
    RegisterTemplates(*frame, *docManager_);
    const bool loaded = frame->LoadFrame(docManager_);
    if (!context_->Data().BuildDictionaries() || !loaded) {
        delete frame;
        return false;
    }
    SetTopWindow(frame);
    docManager_->LoadFileHistory(*profile_);
    // The shell command line opens nothing: a bare file name is not opened.
    // The terminal emulator's page stays hidden until an emulator shows it.
    if (frame->GetRibbonBar()) frame->GetRibbonBar()->HidePage(RIBBON_PAGE_EMULATOR);
    frame->Show();
    return true;
}

bool CFerrolynApp::ServesInstances() const { return ServesHandOffs(commandLine_); }

void CFerrolynApp::StartInstanceServer() {
    const std::string folder = instanceFolder.empty() ? DefaultInstanceFolder() : instanceFolder;
    // Claimed at the start, or now that the program that held the channel
    // has ended; another program serves already: this one runs on its own.
    if (!instanceServer_ || folder.empty() || !instanceServer_->Listen(folder)) {
        instanceServer_.reset();
        return;
    }
    modals_ = std::make_unique<ModalCount>();
    instanceTimer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &CFerrolynApp::OnInstanceTimer, this, instanceTimer_->GetId());
    instanceTimer_->Start(200);
}

void CFerrolynApp::OnInstanceTimer(wxTimerEvent&) {
    if (!instanceServer_) return;
    // Each request is acknowledged as it is taken: the file is then kept
    // here until it can be opened.
    if (handedFiles_.size() < kMaxHandedFiles)
        for (InstanceServer::Handed& h : instanceServer_->PollHanded())
            handedFiles_.push_back({std::move(h.file), std::move(h.startupId)});
    // Opened from the event queue, never inside this handler: while a box
    // of an open is up, the toolkit would not run this timer again, so later
    // starts would go unanswered and the opens after it would run nested in
    // a handler that cannot end.
    if (!handedFiles_.empty() && !handedOpenQueued_) {
        handedOpenQueued_ = true;
        CallAfter([this] {
            handedOpenQueued_ = false;
            OpenHandedFiles();
        });
    }
}

void CFerrolynApp::OpenHandedFiles() {
    // One file after another: an open asked for while one is under way (its
    // box or its online check is up) waits for it.
    if (openingHanded_) return;
    openingHanded_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{openingHanded_};
    // A box or a dialog waits for its user, and a busy program would refuse
    // the file with "Unable to open file at this time.": the file waits.
    while (!handedFiles_.empty() && !(modals_ && modals_->Open() > 0) && !BusyFlag()) {
        const HandedFile handed = handedFiles_.front();
        handedFiles_.pop_front();
        const std::string& file = handed.file;
        try {
            if (!OpenDocumentFile(file)) continue;
        } catch (...) {
            ReportException("Opening " + file);
            continue;
        }
        if (CMainFrame* frame = Frame()) {
            if (frame->IsIconized()) frame->Iconize(false);
            RaiseForStart(*frame, handed.startupId);
        }
    }
}

CMainFrame* CFerrolynApp::Frame() const { return dynamic_cast<CMainFrame*>(GetTopWindow()); }

wxDocument* CFerrolynApp::OpenDocumentFile(const std::string& path) {
    if (BusyFlag()) {
        ShowPlainMessage("Unable to open file at this time.");
        return nullptr;
    }
    return docManager_ ? docManager_->CreateDocument(ToWx(path), wxDOC_SILENT) : nullptr;
}

int CFerrolynApp::OnRun() {
    if (handedOff_) return 0;
    const int status = wxApp::OnRun();
    // A script learns from the exit status that a switch's step failed.
    return status != 0 ? status : commandLineStatus_;
}

void CFerrolynApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (...) {
        const std::string name = IsCommandEvent(event) ? CommandName(event.GetId()) : std::string();
        ReportException(name.empty() ? std::string("An operation") : "The command \"" + name + "\"");
    }
}

bool CFerrolynApp::OnExceptionInMainLoop() {
    ReportException("An operation");
    return true;
}

void CFerrolynApp::OnUnhandledException() { ReportException("Ferrolyn"); }

void CFerrolynApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                                   const wxChar* msg) {
    if (!ConsoleMode) {
        wxApp::OnAssertFailure(file, line, func, cond, msg);
        return;
    }
    auto text = [](const wxChar* s) { return ToUtf8(wxString(s ? s : L"")); };
    std::fprintf(stderr, "%s(%d): assert \"%s\" failed in %s(): %s\n", text(file).c_str(), line, text(cond).c_str(),
                 text(func).c_str(), text(msg).c_str());
}

void CFerrolynApp::ReportException(const std::string& subject) const {
    const std::string text = subject + " could not be completed: " + CurrentExceptionText() + ".";
    if (commandLineStatus_ == 0) commandLineStatus_ = kExitCommandFailed;
    // A handler that fails again while the box is up (a paint under it,
    // say) would open box after box: one is enough.
    if (reportShown_) return;
    reportShown_ = true;
    try {
        ShowPlainMessage(text, {}, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Nothing more can be said.
    }
    reportShown_ = false;
}

int CFerrolynApp::OnExit() {
    instanceTimer_.reset();
    instanceServer_.reset();
    modalGuard_.reset();
    modals_.reset();
    if (docManager_) {
        docManager_->SaveFileHistory(*profile_);
        // When an exception ended the main loop, the windows are still up,
        // and on their way out they ask the document manager for a view:
        // the documents and windows go first, while it still exists.
        if (!wxTopLevelWindows.empty()) {
            docManager_->CloseDocuments(true);
            const std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
            for (wxWindow* window : windows) window->Destroy();
            DeletePendingObjects();
        }
        delete docManager_;
        docManager_ = nullptr;
    }
    CommLog::Instance().Close();
    // While the program's log target still reports: an option that cannot
    // be written is said now, in a silent run on standard output, not after
    // the framework has gone.
    context_.reset();
    profile_.reset();
    return wxApp::OnExit();
}

void OpenDocumentLater(const std::string& path) {
    if (!wxTheApp) return;
    wxTheApp->CallAfter([path] {
        if (auto* app = dynamic_cast<CFerrolynApp*>(wxTheApp))
            app->OpenDocumentFile(path);
        else if (wxDocManager* docs = wxDocManager::GetDocumentManager())
            docs->CreateDocument(ToWx(path), wxDOC_SILENT);
    });
}

}  // namespace ferrolyn
