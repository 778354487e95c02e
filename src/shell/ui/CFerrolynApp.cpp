#include "shell/ui/CFerrolynApp.h"

#include <wx/frame.h>
#include <wx/ribbon/bar.h>

#include "platform/DataFolders.h"
#include "platform/ui/WxProfile.h"
#include "platform/ui/WxText.h"
#include "shell/CommLog.h"
#include "shell/InstanceChannel.h"
#include "shell/Messages.h"
#include "shell/Startup.h"
#include "shell/ui/WxMessageBackend.h"
#include "resources/CommandIds.h"
#include "shell/BusyCounter.h"
#include "shell/Progress.h"
#include "shell/ui/CFerrolynDocManager.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CProgressWnd.h"

namespace ferrolyn {

CFerrolynApp::CFerrolynApp() = default;

CFerrolynApp::~CFerrolynApp() {
    if (GetMessageBackend() == messages_.get()) SetMessageBackend(nullptr);
}

bool CFerrolynApp::OnInit() {
    // wxApp::OnInit would parse the command line with wx's own parser and
    // reject the program's switches, so it is not called.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(ToUtf8(argv[i]));
    commandLine_ = ParseOwnCommandLine(args);
    // Opening a file from the file manager while the program runs shows it
    // in the running program; this start then ends without a window.
    if (IsHandOffCommandLine(commandLine_)) {
        const std::string folder = instanceFolder.empty() ? DefaultInstanceFolder() : instanceFolder;
        if (!folder.empty() && HandOffToRunningInstance(folder, commandLine_.loadPath)) {
            handedOff_ = true;
            return true;
        }
    }
    if (!Startup()) {
        startupStatus_ = 1;
        return false;
    }
    // "-silent" takes effect only now: every start-up message was a box.
    if (commandLine_.silent) ConsoleMode = true;
    if (ServesInstances()) StartInstanceServer();
    // The actions need the running main loop (nested waits pump it).
    CallAfter([this] { commandLineStatus_ = RunCommandLine(commandLine_); });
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
    profile_ = std::make_unique<WxProfile>(profilePath);
    context_ = std::make_unique<AppContext>(*profile_, MakeProgramData(clock_, *profile_), clock_,
                                            [this](AppContext& context) { return MakeTransferRunner(context); },
                                            CProgressWnd::Factory(clock_));

    DataFolderResult folder = SettleDataFolder(CurrentDataFolderInputs());
    if (!folder.ok) {
        ShowPlainMessage(folder.message);
        return false;
    }
    DataFolderPath = folder.folder;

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
    auto server = std::make_unique<InstanceServer>(clock_);
    // Another program serves already: this one runs on its own.
    if (folder.empty() || !server->Listen(folder)) return;
    instanceServer_ = std::move(server);
    instanceTimer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &CFerrolynApp::OnInstanceTimer, this, instanceTimer_->GetId());
    instanceTimer_->Start(200);
}

void CFerrolynApp::OnInstanceTimer(wxTimerEvent&) {
    if (!instanceServer_) return;
    for (const std::string& file : instanceServer_->Poll()) {
        // Opened from the loop, not from inside a wait that the timer
        // interrupted.
        CallAfter([this, file] {
            if (!OpenDocumentFile(file)) return;
            if (CMainFrame* frame = Frame()) {
                if (frame->IsIconized()) frame->Iconize(false);
                frame->Raise();
            }
        });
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

int CFerrolynApp::OnExit() {
    instanceTimer_.reset();
    instanceServer_.reset();
    if (docManager_) {
        docManager_->SaveFileHistory(*profile_);
        delete docManager_;
        docManager_ = nullptr;
    }
    CommLog::Instance().Close();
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
