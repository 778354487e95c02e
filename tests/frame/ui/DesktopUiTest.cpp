// The main window as a desktop program: theme icons, a ribbon that fits,
// readable looks, status panes that fit their text, and a second start
// that hands its file to the program already running, also while that one
// shows a box or is busy.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <vector>

#include "FrameTestApp.h"
#include "Screenshot.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "base/BusyCounter.h"
#include "base/LookColours.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/ThemeArt.h"
#include "sim/Simulator.h"

extern char** environ;

using namespace ferrolyn;

namespace {

Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

std::vector<wxRibbonPanel*> PanelsOf(wxRibbonPage* page) {
    std::vector<wxRibbonPanel*> panels;
    for (wxWindow* child : page->GetChildren())
        if (auto* panel = dynamic_cast<wxRibbonPanel*>(child)) panels.push_back(panel);
    return panels;
}

std::vector<wxRibbonButtonBar*> BarsOf(wxRibbonBar* ribbon) {
    std::vector<wxRibbonButtonBar*> bars;
    for (size_t p = 0; p < ribbon->GetPageCount(); ++p)
        for (wxRibbonPanel* panel : PanelsOf(ribbon->GetPage(static_cast<int>(p))))
            for (wxWindow* child : panel->GetChildren())
                if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(child)) bars.push_back(bar);
    return bars;
}


void Resize(FrameTestApp& t, CMainFrame& f, int width) {
    f.SetSize(0, 0, width, 760);
    f.Layout();
    for (int i = 0; i < 5; ++i) t.Pump();
    f.GetRibbonBar()->Realize();
    f.Layout();
    t.Pump();
}

// Every panel of the Home page lies inside the page and shows its label
// whole, unless it is folded into its dropdown button.
void ExpectHomePanelsFit(CMainFrame& f) {
    wxRibbonBar* ribbon = f.GetRibbonBar();
    wxRibbonPage* home = ribbon->GetPage(RIBBON_PAGE_HOME);
    wxClientDC dc(home);
    dc.SetFont(ribbon->GetArtProvider()->GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
    for (wxRibbonPanel* panel : PanelsOf(home)) {
        SCOPED_TRACE(panel->GetLabel().ToStdString());
        EXPECT_LE(panel->GetRect().GetRight(), home->GetClientSize().x);
        if (!panel->IsMinimised()) {
            EXPECT_LE(dc.GetTextExtent(panel->GetLabel()).x, panel->GetSize().x);
        }
    }
}

}  // namespace

TEST(Desktop, RibbonCommandsShowTheThemesIconsAndTheProgramItsOwn) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    int buttons = 0;
    for (wxRibbonButtonBar* bar : BarsOf(f.GetRibbonBar())) {
        for (size_t i = 0; i < bar->GetButtonCount(); ++i) {
            const int id = bar->GetItemId(bar->GetItem(i));
            const Command* command = FindCommand(id);
            const char* name = command ? command->icon : nullptr;
            ASSERT_NE(name, nullptr) << "command " << id << " has no icon name";
            // The declared icon themes draw every one of them.
            EXPECT_TRUE(ThemeBitmap(name, 32).IsOk()) << name;
            ++buttons;
        }
    }
    EXPECT_GT(buttons, 20);
    // The lettered tile is only the last resort.
    EXPECT_FALSE(ThemeBitmap("no-such-icon-anywhere", 16).IsOk());
    EXPECT_EQ(CommandBitmap(999999, "Zed", 16).GetWidth(), 16);

    EXPECT_GE(f.GetIcons().GetIconCount(), 4u);
    const wxBitmap about = ProgramBitmap(48);
    ASSERT_TRUE(about.IsOk());
    EXPECT_EQ(about.GetWidth(), 48);
    EXPECT_FALSE(IsMonochrome(about.ConvertToImage()));
}

TEST(Desktop, RibbonFitsAt1280And800PixelsWide) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_NE(t.NewConfigDocument(), nullptr);
    CMainFrame& f = t.Frame();
    Resize(t, f, 1280);
    // Wide enough: every panel shows whole, the long one included.
    for (wxRibbonPanel* panel : PanelsOf(f.GetRibbonBar()->GetPage(RIBBON_PAGE_HOME)))
        EXPECT_FALSE(panel->IsMinimised()) << panel->GetLabel();
    ExpectHomePanelsFit(f);
    SaveScreenshot(f, "desktop_1280");

    Resize(t, f, 800);
    ExpectHomePanelsFit(f);
    SaveScreenshot(f, "desktop_800");
}

TEST(Desktop, EveryLookKeepsItsTextsReadable) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    const int looks[] = {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219};
    struct Pair {
        wxRibbonArtSetting text, background;
    } pairs[] = {
        {wxRIBBON_ART_TAB_LABEL_COLOUR, wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR},
        {wxRIBBON_ART_TAB_ACTIVE_LABEL_COLOUR, wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_COLOUR},
        {wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_COLOUR},
        {wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_GRADIENT_COLOUR},
        {wxRIBBON_ART_PANEL_LABEL_COLOUR, wxRIBBON_ART_PANEL_LABEL_BACKGROUND_COLOUR},
    };
    for (int look : looks) {
        f.SwitchLook(look, false);
        wxRibbonArtProvider* art = f.GetRibbonBar()->GetArtProvider();
        for (const Pair& p : pairs) {
            const double ratio = ContrastRatio(ToRgb(art->GetColour(p.text)), ToRgb(art->GetColour(p.background)));
            EXPECT_GE(ratio, kReadableContrast) << "look " << look << " colour " << p.text;
        }
    }
    // The black style: light labels, and the theme's monochrome icons drawn
    // in the same light colour.
    f.SwitchLook(ID_VIEW_APPLOOK_OFF_2007_BLACK, false);
    const wxColour label = f.GetRibbonBar()->GetArtProvider()->GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR);
    EXPECT_GT(RelativeLuminance(ToRgb(label)), 0.5);
    const wxImage copy = CommandBitmap(ID_EDIT_COPY, "Copy", 32, label).ConvertToImage();
    if (IsMonochrome(copy)) {
        const unsigned char* rgb = copy.GetData();
        const unsigned char* alpha = copy.GetAlpha();
        for (int i = 0; i < copy.GetWidth() * copy.GetHeight(); ++i) {
            if (!alpha || alpha[i] > 128) {
                ASSERT_EQ(rgb[3 * i], label.Red());
            }
        }
    }
    ASSERT_NE(t.NewConfigDocument(), nullptr);
    Resize(t, f, 1280);
    SaveScreenshot(f, "desktop_black_look");
}

TEST(Desktop, StatusPanesWidenToTheirText) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CMainFrame& f = t.Frame();
    wxStatusBar* bar = f.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    wxRect before;
    ASSERT_TRUE(bar->GetFieldRect(2, before));
    const wxString serial = "Com5:38400,N,8,1 Address 1";
    const wxString longer = "Com256:115200,E,7,2 Address 99 (ttyUSB3)";
    // Read before the next idle time, which shows the link of the active
    // document (none here) in the panes again.
    for (const wxString& text : {serial, longer}) {
        f.SetStatusText(text, 2);
        wxRect pane;
        ASSERT_TRUE(bar->GetFieldRect(2, pane));
        EXPECT_GE(pane.width, bar->GetTextExtent(text).x + 8) << text;
    }
    // A short text keeps the pane's usual width.
    f.SetStatusText(wxString("No Comm"), 2);
    wxRect after;
    ASSERT_TRUE(bar->GetFieldRect(2, after));
    EXPECT_EQ(after.width, before.width);
}

namespace {

// A second start of the real program with "-load <name>", as the e2e runs
// start it: in a network namespace with only loopback up, and with options
// that turn the automatic connect off, so that a hand-over that failed
// would dial nothing. False when it could not be started.
bool StartSecondProgram(const std::string& name, pid_t& pid) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config) return false;
    const std::filesystem::path options = std::filesystem::path(config) / "Pellmor" / "Ferrolyn";
    std::filesystem::create_directories(options);
    std::ofstream(options / "settings.ini") << "[General]\nAutoConnect=0\n";
    const std::string program = std::string(FERROLYN_BINARY_DIR) + "/ferrolyn";
    const char* argv[] = {"unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$0\" -load \"$1\"",
                          program.c_str(), name.c_str(), nullptr};
    return ::posix_spawnp(&pid, "unshare", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
}

bool NamespaceAllowed() { return std::system("unshare -n true >/dev/null 2>&1") == 0; }
constexpr const char* kNoNamespace = "unshare -n is not permitted here (run as root): the second program is not "
                                     "started outside a private network";

}  // namespace

TEST(Desktop, ASecondStartHandsItsFileToTheRunningProgram) {
    if (!NamespaceAllowed()) GTEST_SKIP() << kNoNamespace;
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_TRUE(t.app->ServesInstances());
    const std::string file = t.root + "/work/site.TW4";
    std::filesystem::copy_file(std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat", file);

    // The second program: the file by a name relative to its own folder,
    // the channel in this test's folder.
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", t.root.c_str(), 1), 0);
    pid_t child = -1;
    ASSERT_TRUE(StartSecondProgram("site.TW4", child));

    int status = -1;
    bool exited = false;
    bool opened = false;
    for (int i = 0; i < 3000 && !(exited && opened); ++i) {
        t.Pump();
        if (!exited && ::waitpid(child, &status, WNOHANG) == child) exited = true;
        for (wxDocument* doc : t.Docs().GetDocumentsVector())
            if (doc->GetFilename() == wxString::FromUTF8(file)) opened = true;
        if (!(exited && opened)) wxMilliSleep(20);
    }
    if (!exited) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(exited) << "the second program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(opened) << "the running program did not open the file";
    for (wxDocument* doc : t.Docs().GetDocumentsVector()) doc->Modify(false);
}

namespace {

// A second program started with "-load <name>" from the test's work folder,
// handing its file through the channel in the test's folder.
struct Sender {
    explicit Sender(const std::string& name) { started = StartSecondProgram(name, pid); }
    ~Sender() {
        if (started && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    bool Ended() {
        if (started && !exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited;
    }
    int ExitStatus() const { return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

    pid_t pid = -1;
    int status = -1;
    bool started = false;
    bool exited = false;
};

bool IsOpen(FrameTestApp& t, const std::string& file) {
    for (wxDocument* doc : t.Docs().GetDocumentsVector())
        if (doc->GetFilename() == wxString::FromUTF8(file)) return true;
    return false;
}

}  // namespace

TEST(Desktop, AFileHandedOverWhileABoxIsUpOrTheProgramIsBusyOpensAfterwards) {
    if (!NamespaceAllowed()) GTEST_SKIP() << kNoNamespace;
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_TRUE(t.app->ServesInstances());
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", t.root.c_str(), 1), 0);
    const std::string first = t.root + "/work/boxed.TW4";
    const std::string second = t.root + "/work/busy.TW4";
    for (const std::string& file : {first, second})
        std::filesystem::copy_file(std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat", file);
    using Clock = std::chrono::steady_clock;

    // A modal box: the sender is answered meanwhile, the file waits for the box.
    {
        Sender sender("boxed.TW4");
        ASSERT_TRUE(sender.started);
        wxDialog box(&t.Frame(), wxID_ANY, "A box");
        bool openedUnderTheBox = false;
        const Clock::time_point start = Clock::now();
        Clock::time_point ended{};
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (ended == Clock::time_point{} && sender.Ended()) ended = Clock::now();
            openedUnderTheBox = openedUnderTheBox || IsOpen(t, first);
            // Several polls of the channel after the sender had its answer.
            const bool settled = ended != Clock::time_point{} && Clock::now() - ended > std::chrono::milliseconds(800);
            if (settled || Clock::now() - start > std::chrono::seconds(30)) box.EndModal(wxID_OK);
        });
        watch.Start(20);
        box.ShowModal();
        watch.Stop();
        EXPECT_TRUE(sender.exited) << "the second program did not end";
        EXPECT_EQ(sender.ExitStatus(), 0);
        EXPECT_FALSE(openedUnderTheBox);
        for (int i = 0; i < 200 && !IsOpen(t, first); ++i) {
            t.Pump();
            wxMilliSleep(20);
        }
        EXPECT_TRUE(IsOpen(t, first)) << "the file was lost";
    }

    // A progress window (the busy state): the file waits, without the
    // "Unable to open file at this time." a busy program gives a user.
    {
        auto busy = std::make_unique<BusyGuard>();
        Sender sender("busy.TW4");
        ASSERT_TRUE(sender.started);
        for (int i = 0; i < 1500 && !sender.Ended(); ++i) {
            t.Pump();
            wxMilliSleep(20);
        }
        EXPECT_EQ(sender.ExitStatus(), 0);
        for (int i = 0; i < 40; ++i) {
            t.Pump();
            wxMilliSleep(20);
        }
        EXPECT_FALSE(IsOpen(t, second));
        busy.reset();
        for (int i = 0; i < 200 && !IsOpen(t, second); ++i) {
            t.Pump();
            wxMilliSleep(20);
        }
        EXPECT_TRUE(IsOpen(t, second)) << "the file was lost";
    }
    EXPECT_TRUE(t.messages.Texts().empty());
    for (wxDocument* doc : t.Docs().GetDocumentsVector()) doc->Modify(false);
}

namespace {

// Shows each message as a real modal box, as the program does, and records
// its text; the test's watch closes the boxes.
struct BoxingMessages : MessageBackend {
    int Show(const MessageRequest& request) override {
        texts.push_back(request.text);
        wxDialog box(wxTheApp->GetTopWindow(), wxID_ANY, "Ferrolyn");
        open = &box;
        box.ShowModal();
        open = nullptr;
        return IDOK;
    }
    std::vector<std::string> texts;
    wxDialog* open = nullptr;
};

wxDialog* OpenModal() {
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal()) return dialog;
    return nullptr;
}

}  // namespace

TEST(Desktop, FilesHandedOverOneAfterAnotherEachOpenOnceAndAFailureSaysSoOnce) {
    if (!NamespaceAllowed()) GTEST_SKIP() << kNoNamespace;
    FrameTestApp t;
    // AutoConnect on: the configuration connects, with its online check, to
    // the simulated controller on loopback.
    const std::string profile = t.root + "/config/connecting.ini";
    std::ofstream(profile) << "[General]\nAutoConnect=1\n";
    ASSERT_TRUE(t.Start(profile));
    ASSERT_TRUE(t.app->ServesInstances());
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", t.root.c_str(), 1), 0);
    sim::SimulatorOptions options;
    options.address = "127.0.23.70";
    sim::Simulator controller(options);
    controller.Start();
    const std::string site = t.root + "/work/site.TW4";
    std::filesystem::copy_file(std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat", site);
    ASSERT_EQ(std::system(("sqlite3 '" + site + "' \"UPDATE doc_config SET value='" +
                           std::to_string((127u << 24) | (23u << 8) | 70u) + "' WHERE key='IPAddress'\"")
                              .c_str()),
              0);
    BoxingMessages boxes;
    ScopedMessageBackend scope(&boxes);
    using Clock = std::chrono::steady_clock;

    // The first file fails with a box. While it is up, two more starts hand
    // their files over: both are answered at once, not left waiting.
    Sender first("/dev/zero");
    ASSERT_TRUE(first.started);
    std::unique_ptr<Sender> second, third;
    bool answeredUnderTheBox = false;
    const Clock::time_point start = Clock::now();
    Clock::time_point boxSeen{};
    // Boxes run their own loops: the watch acts from inside them.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        first.Ended();
        wxDialog* box = boxes.open;
        if (!box) return;
        if (boxSeen == Clock::time_point{}) {
            boxSeen = Clock::now();
            // Started now, they reach the program while the box is up.
            second = std::make_unique<Sender>("/dev/zero");
            third = std::make_unique<Sender>("site.TW4");
        }
        if (boxes.texts.size() > 1) {
            box->EndModal(wxID_OK);
            return;
        }
        const bool bothAnswered = second->Ended() && third->Ended();
        if (bothAnswered || Clock::now() - boxSeen > std::chrono::seconds(8)) {
            answeredUnderTheBox = bothAnswered;
            box->EndModal(wxID_OK);
        }
    });
    watch.Start(20);
    const auto greetings = [&controller] {
        size_t n = 0;
        for (const sim::TranscriptEntry& frame : controller.Controller().Frames(sim::Direction::In))
            if (frame.text == "HI") ++n;
        return n;
    };
    while (Clock::now() - start < std::chrono::seconds(40)) {
        t.Pump();
        if (!OpenModal() && IsOpen(t, site) && boxes.texts.size() >= 2 && greetings() >= 2) break;
        wxMilliSleep(20);
    }
    watch.Stop();
    EXPECT_TRUE(answeredUnderTheBox) << "later starts waited for the box";
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->ExitStatus(), 0);
    EXPECT_EQ(third->ExitStatus(), 0);
    // One box for each failed file, in turn.
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"/dev/zero is not a regular file.", "/dev/zero is not a regular file."}));
    // The configuration opened as by hand: connected, after its online check.
    EXPECT_TRUE(IsOpen(t, site));
    EXPECT_GE(greetings(), 2u);
    EXPECT_EQ(OpenModal(), nullptr);
    for (wxDocument* doc : t.Docs().GetDocumentsVector()) doc->Modify(false);
    controller.Stop();
}
