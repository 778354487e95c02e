// The terminal window in the running program: typing, the arm list, the
// command buttons, history keys, EXIT in a macro and the ribbon page that
// comes and goes with the window, and what the status bar and the
// transcript show. Against the simulator on 127.0.21.40 and up. A GTK
// critical ends a test here (fatal-criticals).
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>

#include "FrameTestApp.h"
#include "RibbonState.h"
#include "OnlineTerminal.h"
#include "document/ui/CFerrolynDoc.h"
#include "online/ui/CEmulatorFrame.h"
#include "online/ui/CEmulatorView.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"

using namespace ferrolyn;
using ferrolyn::test::EmulatorOf;
using ferrolyn::test::OnlineTerminal;

namespace {


int PanelCount(wxRibbonPage* page) {
    int n = 0;
    for (wxWindow* w : page->GetChildren()) n += dynamic_cast<wxRibbonPanel*>(w) ? 1 : 0;
    return n;
}

std::string LastFrameIn(sim::SimController& c) {
    auto frames = c.Frames(sim::Direction::In);
    if (frames.empty()) return {};
    char at[8];
    std::snprintf(at, sizeof at, "@%02d ", frames.back().address);
    return at + frames.back().text;
}

}  // namespace

TEST(EmulatorViewUi, TypingArmsButtonsHistoryAndExit) {
    sim::SimulatorOptions options;
    options.address = "127.0.21.40";
    sim::Simulator sim(options);
    sim.Start();
    auto& c = sim.Controller();

    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F001528u);  // 127.0.21.40
    data.FormatIPAddress();
    data.ArmAddress(1, 0);  // arm 2 has no controller address
    data.ArmAddress(2, 7);  // arm 3 answers at 7
    c.SetAnsweringAddresses({1, 3, 4, 5, 6, 7});
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_EMULATOR));
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    ASSERT_TRUE(ShownEnabled(t.Frame(), ID_EMULATOR));
    wxRibbonBar* ribbon = t.Frame().GetRibbonBar();
    EXPECT_FALSE(ribbon->IsPageShown(RIBBON_PAGE_EMULATOR));

    ASSERT_TRUE(t.Frame().DispatchCommand(ID_EMULATOR));
    t.Pump();
    CEmulatorView* view = EmulatorOf(*doc);
    ASSERT_NE(view, nullptr);
    // A second command activates the same window.
    t.Frame().DispatchCommand(ID_EMULATOR);
    EXPECT_EQ(EmulatorOf(*doc), view);
    EXPECT_EQ(CEmulatorView::OpenViewCount(), 1);
    EXPECT_TRUE(ribbon->IsPageShown(RIBBON_PAGE_EMULATOR));
    EXPECT_EQ(PanelCount(ribbon->GetPage(RIBBON_PAGE_EMULATOR)), 10);
    EXPECT_EQ(view->Frame()->GetTitle(), "Ferrolyn Terminal Emulator - " + doc->GetUserReadableName());
    // The terminal prints nothing: neither print command is offered on it.
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_FILE_PRINT));
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_FILE_PRINT_DIRECT));

    // The list skips arm 2 and each entry keeps its arm number.
    wxChoice* arms = view->ArmList();
    ASSERT_EQ(arms->GetCount(), 5u);
    EXPECT_EQ(arms->GetString(0), "Arm 1");
    EXPECT_EQ(arms->GetString(1), "Arm 3");

    // The first three characters typed come out in capitals.
    wxTextCtrl* command = view->CommandLine();
    for (const char* key : {"e", "q", "x", "y"}) {
        command->WriteText(key);
        t.Pump();
    }
    EXPECT_EQ(command->GetValue(), "EQXy");
    command->ChangeValue(wxEmptyString);

    // "Arm 3" addresses arm 3, not the second arm.
    arms->SetSelection(1);
    wxCommandEvent chosen(wxEVT_CHOICE, arms->GetId());
    chosen.SetEventObject(arms);
    chosen.SetInt(1);
    arms->HandleWindowEvent(chosen);
    command->WriteText("RS\n");
    t.Pump();
    EXPECT_EQ(LastFrameIn(c), "@07 RS");
    EXPECT_EQ(command->GetValue(), "");

    // Buttons: EQ runs at once, AR waits for its arguments, VT sets the help context.
    ASSERT_TRUE(t.Frame().DispatchCommand(32865));
    EXPECT_EQ(LastFrameIn(c), "@07 EQ");
    EXPECT_NE(view->TranscriptControl()->GetValue().Find("07EQ"), wxNOT_FOUND);
    EXPECT_EQ(command->GetValue(), "");
    t.Frame().DispatchCommand(32843);
    EXPECT_EQ(command->GetValue(), "AR ");
    t.Frame().DispatchCommand(32931);
    EXPECT_EQ(command->GetValue(), "VT ");
    EXPECT_EQ(view->HelpContext(), 22931);

    // Up shows the newest line, again the one before it.
    EXPECT_TRUE(view->OnHistoryKey(WXK_UP));
    EXPECT_EQ(command->GetValue(), "EQ");
    view->OnHistoryKey(WXK_UP);
    EXPECT_EQ(command->GetValue(), "RS");
    command->ChangeValue(wxEmptyString);

    // EXIT in a macro ends it and closes the window, which takes its page along.
    const std::string macro = t.root + "/exit.MAC";
    std::ofstream(macro) << "EQ\r\nEXIT\r\nEQ\r\n";
    const size_t before = c.Frames(sim::Direction::In).size();
    command->WriteText(wxString::FromUTF8("PLAY " + macro + "\n"));
    t.Pump();
    for (int i = 0; i < 20 && EmulatorOf(*doc); ++i) t.Pump();
    EXPECT_EQ(EmulatorOf(*doc), nullptr);
    EXPECT_EQ(c.Frames(sim::Direction::In).size(), before + 1);
    EXPECT_FALSE(BusyFlag());
    EXPECT_EQ(CEmulatorView::OpenViewCount(), 0);
    EXPECT_FALSE(ribbon->IsPageShown(RIBBON_PAGE_EMULATOR));
    EXPECT_EQ(PanelCount(ribbon->GetPage(RIBBON_PAGE_EMULATOR)), 1);
    EXPECT_EQ(ribbon->GetActivePage(), static_cast<size_t>(RIBBON_PAGE_HOME));
    // The document stays open.
    EXPECT_NE(t.Docs().GetDocumentsVector().size(), 0u);
    EXPECT_TRUE(t.messages.Texts().empty());
}

TEST(EmulatorViewUi, TheStatusBarShowsWhatATypedLineSays) {
    OnlineTerminal term("127.0.21.42");
    ASSERT_NE(term.view, nullptr);
    term.Type("DELAY 0\n");
    EXPECT_EQ(term.Status(), "Macro complete");
    const std::string log = term.t.root + "/typed.log";
    term.Type(wxString::FromUTF8("LOG " + log + "\n"));
    EXPECT_EQ(term.Status(), "Logging... type LOG with no arguments to close log file");
    term.Type("LOG\n");
    EXPECT_EQ(term.Status(), "Ferrolyn Ready");
    term.Type("EQ\n");
    EXPECT_EQ(term.Status(), "Ferrolyn Ready");

    // The typed PLAY alone, before the macro's first step.
    const std::string macro = term.Macro("wait.MAC", "DELAY 0\r\nEQ\r\n");
    term.view->CommandLine()->ChangeValue(wxString::FromUTF8("PLAY " + macro + "\n"));
    term.view->OnChangeCommand();
    EXPECT_TRUE(term.view->Session().MacroRunning());
    EXPECT_EQ(term.Status(), "Running macro...");
    for (int i = 0; i < 300 && term.view->Session().MacroRunning(); ++i) term.Run(10);
    EXPECT_EQ(term.Status(), "Macro complete");
}

TEST(EmulatorViewUi, TheTranscriptShowsEveryLineAndTrimsAsTheSessionDoes) {
    OnlineTerminal term("127.0.21.43");
    ASSERT_NE(term.view, nullptr);
    // A NUL in a macro line and in a controller's reply: GTK refuses such a
    // text whole, so the window showed neither line while the log had them.
    term.sim->Controller().SetCannedReply("ZZ", std::string("A\0B", 3));
    std::string text = std::string("ECHO x\0y\r\n", 11) + "ZZ\r\n";
    // Well past the 20256 characters at which the transcript is trimmed.
    for (int i = 0; i < 260; ++i) text += "ECHO line " + std::to_string(i) + "\r\n";
    text += std::string("ECHO last\0\r\n", 13);
    const std::string macro = term.Macro("nul.MAC", text);
    term.Type(wxString::FromUTF8("PLAY " + macro + "\n"));
    for (int i = 0; i < 1000 && term.view->Session().MacroRunning(); ++i) term.Run(5);
    ASSERT_FALSE(term.view->Session().MacroRunning());

    std::string expected;
    for (char c : term.view->Session().Transcript()) {
        if (c == '\r') continue;
        if (c == '\0') expected += "\xE2\x90\x80";
        else expected += c;
    }
    const wxString shown = term.view->TranscriptControl()->GetValue();
    EXPECT_EQ(shown, wxString::FromUTF8(expected));
    EXPECT_NE(shown.Find(wxString::FromUTF8("last\xE2\x90\x80")), wxNOT_FOUND);
    // 20000 characters without their carriage returns.
    EXPECT_LT(shown.length(), 20000u);
    EXPECT_GT(shown.length(), 19000u);
}


namespace {

// Records the title of every file chooser the program opens and answers it
// with Cancel before it shows.
class ChooserTitles : public wxModalDialogHook {
public:
    ChooserTitles() { Register(); }
    ~ChooserTitles() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    int Enter(wxDialog* dialog) override {
        auto* chooser = dynamic_cast<wxFileDialogBase*>(dialog);
        if (!chooser) return wxID_NONE;
        titles.push_back(chooser->GetMessage().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

// PLAY without a file asks for one in a chooser with a title, as every
// other open-file chooser of the program has; Cancel starts nothing.
TEST(EmulatorViewUi, PlayWithoutAFileAsksForOneInAChooserWithATitle) {
    OnlineTerminal term("127.0.21.44");
    ASSERT_NE(term.view, nullptr);
    ChooserTitles choosers;
    term.Type("PLAY\n");
    EXPECT_EQ(choosers.titles, std::vector<std::string>{"Open"});
    EXPECT_FALSE(term.view->Session().MacroRunning());
}
