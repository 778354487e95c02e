/*
 * Runs the program's real start-up inside a sandbox folder. The constructor writes a profile with
 * AutoConnect off; Start installs either the plain application or the recording one, then runs the
 * toolkit's entry and the application's init; Stop closes the top window and cleans the toolkit
 * up. Pump runs queued events after start-up and after commands, so a test sees their effects. The
 * free helpers add test documents to the manager and steer the frame's document chooser.
 */
#include "FrameTestApp.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ToolkitLog.h"
#include "app/FerrolynApp.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CFerrolynDocManager.h"
#include "frame/ui/CMainFrame.h"

namespace fs = std::filesystem;
using namespace ferrolyn;

namespace {

// The program with the recorder in place of the file-transfer dialog.
class RecordingApp : public FerrolynApp {
public:
    // Holds a reference to the caller's pointer, so the runner the program makes is written
    // straight into FrameTestApp::transfers.
    explicit RecordingApp(RecordingTransferRunner*& recorder) : recorder_(recorder) {}

protected:
    std::unique_ptr<ITransferRunner> MakeTransferRunner(AppContext&) override {
        auto runner = std::make_unique<RecordingTransferRunner>();
        // The application owns the runner; the pointer only observes it, and Stop clears transfers
        // when the application goes.
        recorder_ = runner.get();
        return runner;
    }

private:
    RecordingTransferRunner*& recorder_;
};

}  // namespace

FrameTestApp::FrameTestApp() : sandbox_("frame"), root(sandbox_.root) {
    sandbox_.CopyTemplates();
    profile = root + "/config/settings.ini";
    // Documents the tests make must never dial the template's default address.
    fs::create_directories(root + "/config");
    std::ofstream(profile) << "[General]\nAutoConnect=0\n";
}

FrameTestApp::~FrameTestApp() { Stop(); }

bool FrameTestApp::Start(const std::string& profilePath) {
    transfers = nullptr;
    // The choice is made here, so realTransferRunner must be set before Start.
    app = realTransferRunner ? new FerrolynApp : new RecordingApp(transfers);
    app->profilePath = profilePath.empty() ? profile : profilePath;
    app->messageBackendOverride = &messages;
    // Each test serves its own channel for files handed over by later
    // starts, never the user's.
    app->instanceFolder = root;
    // The instance is set before wxEntryStart so that the toolkit uses this object rather than
    // creating its own.
    wxApp::SetInstance(app);
    static int argc = 1;
    static char arg0[] = "ferrolyn";
    static char* argv[] = {arg0, nullptr};
    if (!wxEntryStart(argc, argv)) {
        // A start that fails (no display, say) has deleted the application
        // object already: nothing is left for Stop to close.
        app = nullptr;
        transfers = nullptr;
        std::fprintf(stderr, "the toolkit could not start (no display?)\n");
        return false;
    }
    test::ToolkitLog::Install();
    if (!app->CallOnInit()) {
        // The start's own words are the only clue to why it failed.
        for (const std::string& text : messages.Texts()) std::fprintf(stderr, "start-up message: %s\n", text.c_str());
        std::fprintf(stderr, "the program's start-up failed\n");
        return false;
    }
    Pump();
    return true;
}

void FrameTestApp::Pump() {
    // Runs three rounds of pending events and yields, and stops early once there is no application
    // object.
    for (int i = 0; i < 3 && wxTheApp; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

void FrameTestApp::Stop() {
    if (!app) return;
    while (BusyFlag()) BusyCounter::Instance().Leave();
    // Close(true) forces the close; Pump then lets the close events run before OnExit and the
    // toolkit's cleanup.
    if (wxWindow* top = app->GetTopWindow()) top->Close(true);
    Pump();
    app->OnExit();
    wxEntryCleanup();
    // With app null, a second Stop, such as the destructor's, returns at once.
    app = nullptr;
    transfers = nullptr;
}

CMainFrame& FrameTestApp::Frame() const { return *CMainFrame::Get(); }

wxDocManager& FrameTestApp::Docs() const { return *app->DocManager(); }

wxDocument* FrameTestApp::NewConfigDocument() {
    Frame().DispatchCommand(wxID_NEW);
    Pump();
    return Docs().GetCurrentDocument();
}

// The manager takes the document as if the template had made it; the title is converted from
// UTF-8.
TestConfigDoc* AddTestDoc(wxDocManager& docs, wxDocTemplate* t, const std::string& title) {
    auto* doc = new TestConfigDoc;
    doc->SetDocumentTemplate(t);
    doc->SetTitle(wxString::FromUTF8(title));
    docs.AddDocument(doc);
    return doc;
}

TestConfigDoc* AddStandInConfig(FrameTestApp& t, const std::string& ip, const std::string& title, int port,
                                wxDocTemplate* configTemplate) {
    TestConfigDoc* doc =
        AddTestDoc(t.Docs(), configTemplate ? configTemplate : t.Frame().GetTemplate(IDR_TW4_CONFIG), title);
    // The link fields are values that TestConfigDoc's overriding getters report back to the frame.
    doc->protocol = true;
    doc->linkState = 4;
    doc->ip = ip;
    doc->port = port;
    const std::string line = title + " (";
    // The chooser picks the first line that begins with the title and " (", or -1 when none does.
    // Each call replaces the previous override, which is why the document added last is the one
    // chosen.
    t.Frame().chooserOverride = [line](const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(line, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    return doc;
}

bool StartOffline(FrameTestApp& t) {
    std::filesystem::create_directories(std::filesystem::path(t.profile).parent_path());
    // Writes the same contents the constructor wrote, creating the folder again first, so a test
    // that changed or removed the profile still starts offline.
    FILE* f = std::fopen(t.profile.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "the test's settings file %s could not be written\n", t.profile.c_str());
        return false;
    }
    std::fputs("[General]\nAutoConnect=0\n", f);
    std::fclose(f);
    return t.Start();
}
