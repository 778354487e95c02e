// Start-up of the real application object under a virtual display. Each
// case runs the whole wx start-up once, so each runs in its own process
// (CTest runs every case separately).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Sandbox.h"
#include "base/CommLog.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "app/FerrolynApp.h"

namespace fs = std::filesystem;
using namespace ferrolyn;

namespace {

struct Sandbox : ferrolyn::test::Sandbox {
    Sandbox() : ferrolyn::test::Sandbox("app") {}
};

// A fresh application object whose messages go to rec, with wx started;
// OnInit is left to the test.
CFerrolynApp* StartWx(const Sandbox& box, RecordingMessageBackend& rec) {
    // Profile path and message backend are set before wxEntryStart, so they are in place when the
    // test calls OnInit.
    auto* app = new FerrolynApp;
    app->profilePath = box.root + "/config/settings.ini";
    app->messageBackendOverride = &rec;
    wxApp::SetInstance(app);
    // Static, so argc and argv outlive this function while wx keeps them; wxEntryStart takes argc
    // by reference.
    static int argc = 1;
    static char arg0[] = "ferrolyn";
    static char* argv[] = {arg0, nullptr};
    return wxEntryStart(argc, argv) ? app : nullptr;
}

}  // namespace

TEST(AppStartup, StartsFromAFolderHoldingTheTemplateAndShowsTheMainWindow) {
    Sandbox box;
    box.CopyTemplates();
    RecordingMessageBackend rec;
    CFerrolynApp* app = StartWx(box, rec);
    ASSERT_NE(app, nullptr);
    // On failure, the first recorded message is streamed into the assertion to show why start-up
    // stopped.
    ASSERT_TRUE(app->CallOnInit()) << (rec.Texts().empty() ? "" : rec.Texts()[0]);
    EXPECT_EQ(DataFolderPath, box.root + "/work/");
    auto* top = dynamic_cast<wxTopLevelWindow*>(app->GetTopWindow());
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsShown());
    EXPECT_NE(top->GetTitle().Find("Ferrolyn"), wxNOT_FOUND);
    // A normal start requests no message box.
    EXPECT_TRUE(rec.Requests().empty());
    // The window is closed and pending events are processed before OnExit and wxEntryCleanup, so
    // the window's destruction runs while wx is still up.
    top->Close(true);
    app->ProcessPendingEvents();
    app->OnExit();
    wxEntryCleanup();
}

TEST(AppStartup, MissingTemplateEndsStartUpWithItsMessage) {
    Sandbox box;
    RecordingMessageBackend rec;
    CFerrolynApp* app = StartWx(box, rec);
    ASSERT_NE(app, nullptr);
    // Without CopyTemplates the sandbox has no template, so OnInit fails with a non-zero status,
    // exactly one plain message and no main window.
    EXPECT_FALSE(app->CallOnInit());
    EXPECT_NE(app->StartupStatus(), 0);
    ASSERT_EQ(rec.Requests().size(), 1u);
    EXPECT_EQ(rec.Requests()[0].text, "Unable to find DefaultTW4.dat. Ferrolyn cannot start.");
    EXPECT_TRUE(rec.Requests()[0].plain);
    EXPECT_EQ(app->GetTopWindow(), nullptr);
    app->OnExit();
    wxEntryCleanup();
}

TEST(AppStartup, ALogFileInUseIsReportedInABox) {
    Sandbox box;
    box.CopyTemplates();
    // A second descriptor takes an exclusive lock on the log file first, so the program's own open
    // finds the file in use.
    const int held = ::open((box.root + "/work/ferrolyn4.log").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // DEBUG is set only around OnInit and unset right after, so nothing else in the process sees
    // it.
    setenv("DEBUG", "YES", 1);
    RecordingMessageBackend rec;
    CFerrolynApp* app = StartWx(box, rec);
    ASSERT_NE(app, nullptr);
    testing::internal::CaptureStdout();
    const bool started = app->CallOnInit();
    const std::string printed = testing::internal::GetCapturedStdout();
    unsetenv("DEBUG");
    EXPECT_TRUE(started);
    // The in-use report reaches the message backend as a box, and nothing is printed to standard
    // output.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Log file already in use and can't be reopened."});
    if (wxWindow* top = app->GetTopWindow()) top->Close(true);
    app->ProcessPendingEvents();
    app->OnExit();
    wxEntryCleanup();
    // CommLog::Instance outlives the application object, so it is closed explicitly before the
    // locking descriptor is closed.
    CommLog::Instance().Close();
    ::close(held);
}
