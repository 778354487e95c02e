#include "shell/ui/CFerrolynApp.h"

#include <wx/frame.h>

#include "platform/DataFolders.h"
#include "platform/Pump.h"
#include "platform/ui/WxProfile.h"
#include "shell/CommLog.h"
#include "shell/Messages.h"
#include "shell/Startup.h"
#include "shell/ui/WxMessageBackend.h"

namespace ferrolyn {

CFerrolynApp::CFerrolynApp() = default;

CFerrolynApp::~CFerrolynApp() {
    if (GetMessageBackend() == messages_.get()) SetMessageBackend(nullptr);
}

bool CFerrolynApp::OnInit() {
    // wxApp::OnInit would parse the command line with wx's own parser and
    // reject the program's switches, so it is not called.
    if (!Startup()) {
        startupStatus_ = 1;
        return false;
    }
    return true;
}

bool CFerrolynApp::Startup() {
    // The communication log opens before any window when DEBUG=YES.
    if (DebugRequested()) OpenLogFile();

    messages_ = std::make_unique<WxMessageBackend>();
    SetMessageBackend(messageBackendOverride ? messageBackendOverride : messages_.get());
    SetPumpHook([] {
        if (wxTheApp) wxTheApp->Yield(true);
    });

    // Sockets, OLE, the named instance mutex and taskbar integration have
    // no counterpart here: sockets need no initialisation on Linux, and
    // several instances may run at once by design.

    SetVendorName("Pellmor");
    SetAppName("Ferrolyn");
    SetCurrentProfile(std::make_unique<WxProfile>(profilePath));
    options_ = ReadGeneralOptions(CurrentProfile());

    DataFolderResult folder = SettleDataFolder(CurrentDataFolderInputs());
    if (!folder.ok) {
        ShowPlainMessage(folder.message);
        return false;
    }
    DataFolderPath = folder.folder;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Ferrolyn for Tarnwick", wxDefaultPosition, wxSize(1024, 700));
    SetTopWindow(frame);
    frame->Show();
    return true;
}

int CFerrolynApp::OnExit() {
    CommLog::Instance().Close();
    SetPumpHook(nullptr);
    return wxApp::OnExit();
}

}  // namespace ferrolyn
