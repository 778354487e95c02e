// The main frame under a virtual display: templates, ribbon, looks, command
// routing, the busy rules and a command that fails with an exception.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>

#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "FrameTestApp.h"
#include "Screenshot.h"
#include "RibbonState.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "frame/ui/CChildFrame.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CFerrolynDocManager.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "platform/Profile.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CommandMenu.h"
#include "frame/ui/CProgressWnd.h"
#include "base/Messages.h"
#include "base/StatusText.h"

using namespace ferrolyn;

TEST(MainFrame, TemplatesInTheirOrderAndTheEmulatorPageHidden) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start()) << (t.messages.Texts().empty() ? "" : t.messages.Texts()[0]);
    std::vector<int> ids;
    for (wxDocTemplate* tmpl : t.Docs().GetTemplatesVector()) {
        auto* f = dynamic_cast<CFerrolynDocTemplate*>(tmpl);
        ASSERT_NE(f, nullptr);
        ids.push_back(f->ResourceId());
    }
    EXPECT_EQ(ids, (std::vector<int>{5, 6, 11, 10, 20, 7, 18, 14, 17, 9, 15, 12, 16}));
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(t.Frame().GetTemplate(ids[i]), t.Docs().GetTemplatesVector()[i]);
    // Only the configuration template makes a document on New.
    EXPECT_EQ(static_cast<CFerrolynDocTemplate*>(t.Frame().GetTemplate(IDR_TW4_CONFIG))->NewFileName(), "TW4Configuration");
    EXPECT_FALSE(t.Frame().GetTemplate(IDR_ERRORLOG)->IsVisible());

    // Extensions without regard to case.
    struct Case { const char* path; int slot; } cases[] = {
        {"/x/a.TW4", IDR_TW4_CONFIG}, {"/x/a.tw4", IDR_TW4_CONFIG}, {"/x/a.k3x", IDR_K3X_CONFIG},
        {"/x/a.RPX", IDR_REPORT_RPX}, {"/x/a.Tw4Rep", IDR_REPORT}, {"/x/a.eqx", IDR_EQUATION_EQX},
        {"/x/a.LGX", IDR_TRANSLATION_LGX}, {"/x/a.3db", IDR_DRIVERDB_3DB}, {"/x/a.TW4DDB", IDR_DRIVERDB},
    };
    for (const auto& c : cases) EXPECT_EQ(t.Docs().FindTemplateForPath(c.path), t.Frame().GetTemplate(c.slot)) << c.path;
    // Any other name is offered to the configuration, whose open checks it.
    for (const char* other : {"/x/a.txt", "/x/cur.dat", "/x/plant", "/dev/zero"})
        EXPECT_EQ(t.Docs().FindTemplateForPath(other), t.Frame().GetTemplate(IDR_TW4_CONFIG)) << other;
    // File Open: the ten offered templates, then every file.
    auto all = t.Docs().GetTemplatesVector();
    wxString filter = CFerrolynDocManager::OpenFilter(&all[0], static_cast<int>(all.size()));
    EXPECT_TRUE(filter.StartsWith(
        "FerrolynIV Files (*.TW4)|*.[tT][wW]4|FerrolynIII Config File (*.K3X)|*.[kK]3[xX];*.[tT][wW]4|"));
    EXPECT_TRUE(filter.EndsWith("|All Files (*.*)|*"));
    EXPECT_EQ(filter.Freq('|'), 21);
    // What the chooser lists under its first filter, by the toolkit's own
    // matching: every spelling of the extension, nothing else.
    wxFileDialog chooser(&t.Frame(), "Open", wxString(), wxString(), filter, wxFD_OPEN);
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser.GetHandle()));
    ASSERT_NE(filters, nullptr);
    auto lists = [&](const char* name) {
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        return gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &info) != FALSE;
    };
    for (const char* name : {"MIXED.Tw4", "site.TW4", "site.tw4", "a.tW4"}) EXPECT_TRUE(lists(name)) << name;
    for (const char* name : {"site.tw4rep", "site.txt", "TW4"}) EXPECT_FALSE(lists(name)) << name;
    g_slist_free(filters);

    wxRibbonBar* ribbon = t.Frame().GetRibbonBar();
    ASSERT_EQ(ribbon->GetPageCount(), 3u);
    EXPECT_TRUE(ribbon->IsPageShown(RIBBON_PAGE_FILE));
    EXPECT_TRUE(ribbon->IsPageShown(RIBBON_PAGE_HOME));
    EXPECT_FALSE(ribbon->IsPageShown(RIBBON_PAGE_EMULATOR));
    EXPECT_EQ(ribbon->GetPage(RIBBON_PAGE_EMULATOR)->GetLabel(), "Terminal Emulator");
}

TEST(MainFrame, StatusPanesAndInformationText) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    wxIdleEvent idle;
    f.ProcessWindowEvent(idle);
    EXPECT_EQ(f.GetPaneText(0), "Ferrolyn Ready");
    EXPECT_EQ(f.GetPaneText(1), "   ");
    EXPECT_EQ(f.GetPaneText(2), "   ");
    // The information text replaces only the first pane.
    f.SetStatusText(std::string("Pulling arm 2"), 0);
    EXPECT_EQ(f.GetPaneText(0), "Pulling arm 2");
    EXPECT_EQ(f.GetPaneText(1), "   ");
    f.SetStatusText(std::string(), 0);
    EXPECT_EQ(f.GetPaneText(0), "Ferrolyn Ready");
    // Display-free code reaches the same panes.
    ferrolyn::SetStatusText("Reading totals", 0);
    EXPECT_EQ(f.GetPaneText(0), "Reading totals");
    ferrolyn::SetStatusText("Comm Not Enabled", 2);
    EXPECT_EQ(f.GetPaneText(2), "Comm Not Enabled");
    ferrolyn::SetStatusText("ignored", 3);
    EXPECT_EQ(f.GetPaneText(0), "Reading totals");

}

TEST(MainFrame, LookSurvivesARestartAndAFreshProfileGives210) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.Frame().CurrentLook(), 210);
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_VIEW_APPLOOK_OFF_2007_BLACK));
    t.Frame().DispatchCommand(ID_VIEW_APPLOOK_OFF_2007_BLACK);
    // The switch waits until the command's button is done with.
    t.Pump();
    EXPECT_EQ(t.Frame().CurrentLook(), 216);
    t.Stop();

    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.Frame().CurrentLook(), 216);
    // The style button's list marks the stored look.
    std::unique_ptr<CommandMenu> styles = t.Frame().MakeButtonMenu(ID_RIBBON_STYLE);
    ASSERT_NE(styles, nullptr);
    ASSERT_NE(styles->ItemOf(ID_VIEW_APPLOOK_OFF_2007_BLACK), nullptr);
    EXPECT_TRUE(styles->ItemOf(ID_VIEW_APPLOOK_OFF_2007_BLACK)->IsChecked());
    EXPECT_FALSE(styles->ItemOf(ID_VIEW_APPLOOK_WINDOWS_7)->IsChecked());
    t.Stop();

    ASSERT_TRUE(t.Start(t.root + "/config/other.ini"));
    EXPECT_EQ(t.Frame().CurrentLook(), 210);
    // The style button's list offers none of the default look's kind: it
    // marks none of its looks.
    styles = t.Frame().MakeButtonMenu(ID_RIBBON_STYLE);
    ASSERT_NE(styles, nullptr);
    for (wxMenuItem* item : styles->GetMenuItems()) EXPECT_FALSE(item->IsChecked()) << item->GetItemLabelText();
}

TEST(MainFrame, RibbonClickReachesTheActiveDocumentsHandler) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    wxDocument* doc = t.NewConfigDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocumentTemplate(), t.Frame().GetTemplate(IDR_TW4_CONFIG));
    ASSERT_NE(dynamic_cast<CChildFrame*>(t.Frame().GetActiveChild()), nullptr);

    int pulls = 0, pushes = 0;
    doc->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, ID_READALL);
    doc->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++pulls; }, ID_READALL);
    doc->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++pushes; }, ID_DUMPALL);

    wxRibbonBar* ribbon = t.Frame().GetRibbonBar();
    auto click = [&](int id) {
        wxRibbonButtonBarEvent e(wxEVT_RIBBONBUTTONBAR_CLICKED, id);
        e.SetEventObject(ribbon);
        ribbon->ProcessWindowEvent(e);
    };
    click(ID_READALL);
    EXPECT_EQ(pulls, 1);
    // No update handler enables Push All: it is greyed and does not run.
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_DUMPALL));
    click(ID_DUMPALL);
    EXPECT_EQ(pushes, 0);
    // The same command from an accelerator takes the same way.
    wxCommandEvent accel(wxEVT_MENU, ID_READALL);
    t.Frame().ProcessWindowEvent(accel);
    EXPECT_EQ(pulls, 2);

    // The status bar reads the document's link state: a new document that
    // has not connected (AutoConnect is off in tests) is offline.
    wxIdleEvent idle;
    t.Frame().ProcessWindowEvent(idle);
    EXPECT_EQ(t.Frame().GetPaneText(1), "Offline");
    EXPECT_NE(t.Frame().GetTitle().Find(doc->GetUserReadableName()), wxNOT_FOUND);
}

TEST(MainFrame, ProgressWindowGreysCommandsAndKeepsWindowsOpen) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    wxDocument* doc = t.NewConfigDocument();
    ASSERT_NE(doc, nullptr);
    wxWindow* child = f.GetActiveChild();
    ASSERT_NE(child, nullptr);
    // As the ribbon and File New's list draw them.
    const int gated[] = {ID_FILE_NEW,   ID_FILE_OPEN,    ID_FILE_CLOSE,   ID_FILE_SAVE_AS,     ID_FILE_PRINT,
                         ID_NEW_REPORT, ID_NEW_DRIVERDB, ID_GENERAL_OPTS, ID_FILE_PRINT_SETUP, ID_APP_EXIT,
                         ID_FILE_SAVE,  ID_RIBBON_RECENT,
                         // About's modal run would hold up the push below it.
                         ID_APP_ABOUT};
    for (int id : gated) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    t.Docs().AddFileToHistory(wxString::FromUTF8(t.root + "/work/Earlier.TW4"));
    // The recent files' entries, as their list draws them.
    auto recentEnabled = [&f] {
        std::vector<bool> out;
        std::unique_ptr<CommandMenu> menu = f.MakeButtonMenu(ID_RIBBON_RECENT);
        for (wxMenuItem* item : menu->GetMenuItems()) out.push_back(item->IsEnabled());
        return out;
    };
    EXPECT_EQ(recentEnabled(), std::vector<bool>{true});
    EXPECT_FALSE(ShownEnabled(f, ID_FILE_PRINT_PREVIEW));
    {
        CProgressWnd outer(nullptr, "Push All", true, t.app->Context().GetClock());
        EXPECT_TRUE(f.BusyFlag());
        for (int id : gated) EXPECT_FALSE(ShownEnabled(f, id)) << id;
        EXPECT_EQ(recentEnabled(), std::vector<bool>{false});
        // A command that arrives anyway (an accelerator) does not run.
        size_t docs = t.Docs().GetDocumentsVector().size();
        EXPECT_FALSE(f.DispatchCommand(ID_FILE_NEW));
        wxCommandEvent accel(wxEVT_MENU, ID_FILE_NEW);
        f.ProcessWindowEvent(accel);
        EXPECT_EQ(t.Docs().GetDocumentsVector().size(), docs);
        {
            // A progress window inside another ends without ending the busy state.
            CProgressWnd inner(nullptr, "Macro", true, t.app->Context().GetClock());
        }
        EXPECT_TRUE(f.BusyFlag());
        EXPECT_FALSE(ShownEnabled(f, ID_FILE_OPEN));
        // The document window and the main window refuse to close.
        EXPECT_FALSE(child->Close());
        EXPECT_FALSE(f.Close());
        t.Pump();
        EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 1u);
        EXPECT_EQ(f.GetActiveChild(), child);
        // Dropped files are refused.
        std::string dropped = t.root + "/work/Dropped.TW4";
        ASSERT_EQ(std::system(("cp '" + t.root + "/work/DefaultTW4.dat' '" + dropped + "'").c_str()), 0);
        // The event owns its array of names.
        wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(dropped)});
        f.ProcessWindowEvent(drop);
        EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 1u);
        // Opening a file is refused with a plain box.
        t.messages.Clear();
        EXPECT_EQ(t.app->OpenDocumentFile(t.root + "/work/x.TW4"), nullptr);
        ASSERT_EQ(t.messages.Texts().size(), 1u);
        EXPECT_EQ(t.messages.Texts()[0], "Unable to open file at this time.");
        EXPECT_TRUE(t.messages.Requests()[0].plain);
    }
    EXPECT_FALSE(f.BusyFlag());
    // Every one of them is drawn enabled again once the busy spell is over.
    for (int id : gated) EXPECT_TRUE(ShownEnabled(f, id)) << id;
    EXPECT_TRUE(child->Close());
    t.Pump();
    EXPECT_TRUE(t.Docs().GetDocumentsVector().empty());
    // Afterwards a dropped file opens, and lands in the recently-used list.
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{wxString::FromUTF8(t.root + "/work/Dropped.TW4")});
    f.ProcessWindowEvent(drop);
    t.Pump();
    ASSERT_EQ(t.Docs().GetDocumentsVector().size(), 1u);
    EXPECT_EQ(t.Docs().GetDocumentsVector()[0]->GetDocumentTemplate(), f.GetTemplate(IDR_TW4_CONFIG));
    EXPECT_EQ(t.Docs().GetHistoryFilesCount(), 2u);
}

TEST(MainFrame, RecentlyUsedListKeepsFourFilesInTheProfile) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    auto* docs = dynamic_cast<CFerrolynDocManager*>(&t.Docs());
    ASSERT_NE(docs, nullptr);
    for (const char* name : {"/d/a.TW4", "/d/b.TW4", "/d/c.TW4", "/d/d.TW4", "/d/e.TW4"}) docs->AddFileToHistory(name);
    MemoryProfile profile;
    docs->SaveFileHistory(profile);
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), "/d/e.TW4");
    EXPECT_EQ(profile.GetString("Recent File List", "File4", ""), "/d/b.TW4");
    EXPECT_FALSE(profile.ReadString("Recent File List", "File5").has_value());
    while (docs->GetHistoryFilesCount() > 0) docs->RemoveFileFromHistory(0);
    docs->LoadFileHistory(profile);
    ASSERT_EQ(docs->GetHistoryFilesCount(), 4u);
    EXPECT_EQ(docs->GetHistoryFile(0), "/d/e.TW4");
    EXPECT_EQ(docs->GetHistoryFile(3), "/d/b.TW4");
    // A name given relative to the working folder is kept whole.
    docs->AddFileToHistory("rel.TW4");
    EXPECT_EQ(docs->GetHistoryFile(0), wxGetCwd() + "/rel.TW4");
}

TEST(MainFrame, ScreenshotOfTheMainWindow) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    ASSERT_NE(t.NewConfigDocument(), nullptr);
    CMainFrame& f = t.Frame();
    f.SetSize(0, 0, 1100, 760);
    // For a reviewer to look at.
    SaveScreenshot(f, "main_frame_home");
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_FILE));
    SaveScreenshot(f, "main_frame_file");
    f.GetRibbonBar()->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    CProgressWnd progress(nullptr, "Push All", true, t.app->Context().GetClock());
    progress.SetRange(0, 200);
    progress.SetPos(100);
    progress.SetText("Pushing arm_config, Arm 2");
    SaveScreenshot(*progress.Window(), "main_frame_progress");
}

TEST(MainFrame, ATemplateWithoutItsRevisionEndsStartUp) {
    FrameTestApp t;
    std::filesystem::remove(t.root + "/work/DefaultTW4.dat");
    ASSERT_EQ(std::system(("sqlite3 '" + t.root + "/work/DefaultTW4.dat' 'CREATE TABLE other (a INTEGER);'").c_str()), 0);
    EXPECT_FALSE(t.Start());
    ASSERT_EQ(t.messages.Requests().size(), 1u);
    EXPECT_EQ(t.messages.Texts()[0],
              "Ferrolyn is unable to communicate with its default files and will shutdown now.\n\n" +
                  std::filesystem::canonical(t.root + "/work").string() + "/DefaultTW4.dat")
        << "the message names the file";
    EXPECT_TRUE(t.messages.Requests()[0].plain);
    EXPECT_EQ(CMainFrame::Get(), nullptr);
}

TEST(MainFrame, AnExceptionInACommandIsReportedAndTheProgramGoesOnAndEndsCleanly) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    wxDocument* doc = t.NewConfigDocument();
    ASSERT_NE(doc, nullptr);
    doc->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, ID_READALL);
    doc->Bind(wxEVT_MENU, [](wxCommandEvent&) { throw std::bad_alloc(); }, ID_READALL);
    wxRibbonBar* ribbon = t.Frame().GetRibbonBar();
    wxRibbonButtonBarEvent click(wxEVT_RIBBONBUTTONBAR_CLICKED, ID_READALL);
    click.SetEventObject(ribbon);
    ribbon->ProcessWindowEvent(click);
    // Any other handler: the message says an operation failed, and why.
    constexpr int kSomeControl = 4321;
    t.Frame().Bind(wxEVT_TEXT, [](wxCommandEvent&) { throw std::runtime_error("the disk is full"); }, kSomeControl);
    wxCommandEvent typed(wxEVT_TEXT, kSomeControl);
    t.Frame().ProcessWindowEvent(typed);
    EXPECT_EQ(t.messages.Texts(),
              (std::vector<std::string>{"The command \"Pull All From Tarnwick\" could not be completed: out of memory.",
                                        "An operation could not be completed: the disk is full."}));
    EXPECT_EQ(t.app->CommandLineStatus(), kExitCommandFailed);
    // The played macro that the exception cut short ends later, failed: the
    // first failure still decides the exit status.
    t.app->SetCommandLineStatus(kExitPlayFailed);
    EXPECT_EQ(t.app->CommandLineStatus(), kExitCommandFailed);

    // The program goes on with its documents.
    ASSERT_EQ(t.Docs().GetDocumentsVector().size(), 1u);
    EXPECT_EQ(t.Docs().GetDocumentsVector()[0], doc);
    EXPECT_TRUE(t.Frame().DispatchCommand(ID_FILE_NEW));
    t.Pump();
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 2u);

    // An exception that ended the main loop leaves the windows up when the
    // program ends: they go before the document manager they ask on the way.
    for (wxDocument* d : t.Docs().GetDocumentsVector()) d->Modify(false);
    t.app->OnExit();
    wxEntryCleanup();
    t.app = nullptr;
}

TEST(MainFrame, ASilentRunWritesAFailedFrameworkCheckInsteadOfWaitingAtItsDialog) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ConsoleMode = true;
    testing::internal::CaptureStderr();
    wxFAIL_MSG("a check the test fails");
    const std::string written = testing::internal::GetCapturedStderr();
    ConsoleMode = false;
    EXPECT_NE(written.find("a check the test fails"), std::string::npos) << written;
}
