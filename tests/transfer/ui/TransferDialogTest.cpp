// The file-transfer, download and report-slot dialogs under a display, and
// the driver database's push and pull through the program's own runner
// against the simulated controller's file server.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DocumentTestSupport.h"
#include "EquationTestSupport.h"
#include "ReportSamples.h"
#include "FrameTestApp.h"
#include "Screenshot.h"
#include "SilentPort.h"
#include "FileServerBench.h"
#include "TransferDialogSupport.h"
#include "TransferDialogWait.h"
#include "app/TransferConverters.h"
#include "driverdb/DriverDbFile.h"
#include "equations/EquationSet.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"
#include "driverdb/ui/CDriverDBDoc.h"
#include "driverdb/ui/CDriverDBView.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "base/Startup.h"
#include "frame/ui/CFerrolynApp.h"
#include "base/ui/CMDIChildFrame.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "transfer/ui/CFileDownloadDlg.h"
#include "transfer/ui/CFileTransferDlg.h"
#include "transfer/ui/CReportDestDlg.h"
#include "transfer/ui/FileTransferRunner.h"

using namespace ferrolyn;

namespace {

// The simulator port, used by tests that build their own simulator or services instead of calling
// the shared helpers.
constexpr unsigned kFtpPort = test::kTestFtpPort;

// Each test passes its own 127.0.32.x address, so no two tests here point at the same simulated
// file server.
std::unique_ptr<sim::Simulator> StartSim(const std::string& address) { return test::StartFileServerAt(address); }

using test::NowMs;
using test::Request;
using test::Sent;
using test::SimServices;

// What the program's runner would hand the dialog: the program's clock.
TransferServices Services(FrameTestApp& t) { return TransferServices(t.app->Context().GetClock()); }

// Checks only the state a fresh dialog takes from its request; no dialog is shown or started.
TEST(FileTransferDialog, InitialStateFollowsKindAndDirection) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    // pathShown ties four expectations together: a request path is shown, the path box and Browse
    // are disabled, and Start is enabled. The firmware case carries a path yet shows none.
    struct Case {
        TransferKind kind;
        TransferDirection direction;
        const char* localPath;
        bool pathShown;  // the request's path, box and Browse disabled, Start enabled
        const char* prompt;
        const char* filter;
        const char* extension;
    } cases[] = {
        {TransferKind::EventLog, TransferDirection::Pull, "", false, "Please select save location:", "Text File (*.txt)|*.txt;*.TXT|All Files (*.*)|*", ".txt"},
        {TransferKind::DriverDatabase, TransferDirection::Pull, "", false, "Please select save location:",
         "DriverDB File (*.tw4ddb)|*.tw4ddb;*.TW4DDB|All Files (*.*)|*", ".tw4ddb"},
        {TransferKind::DriverDatabase, TransferDirection::Push, "/tmp/site.tw4ddb", true, "Please select upload file:",
         "DriverDB File (*.tw4ddb)|*.tw4ddb;*.TW4DDB|All Files (*.*)|*", ".tw4ddb"},
        {TransferKind::ReportBatch2, TransferDirection::Push, "/tmp/r.tw4rep", true, "Please select upload file:",
         "Report File (*.tw4rep)|*.tw4rep;*.TW4REP|All Files (*.*)|*", ".tw4rep"},
        {TransferKind::Firmware, TransferDirection::Push, "/tmp/ignored.img", false, "Please select upload file:",
         "Firmware File (*.img)|*.img;*.IMG|All Files (*.*)|*", ""},
        {TransferKind::UserFile, TransferDirection::Push, "", false, "Please select upload file:",
         "FerrolynIV Files (*.TW4)|*.tw4;*.TW4|Report File (*.tw4rep)|*.tw4rep;*.TW4REP|"
         "Equation File (*.tw4equ)|*.tw4equ;*.TW4EQU|Translation File (*.tw4lang)|*.tw4lang;*.TW4LANG|"
         "DriverDB File (*.tw4ddb)|*.tw4ddb;*.TW4DDB|All Files (*.*)|*",
         ""},
    };
    // Each case builds a new dialog, so no state carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " direction "
                                        << static_cast<int>(c.direction));
        CFileTransferDlg dlg(&t.Frame(), Request(c.kind, c.direction, c.localPath), Services(t));
        EXPECT_EQ(dlg.GetTitle(), "Ferrolyn File Transfer");
        EXPECT_EQ(dlg.StatusText()->GetLabel(), "Ready");
        EXPECT_EQ(dlg.PromptText()->GetLabel(), c.prompt);
        EXPECT_EQ(dlg.PathCtrl()->GetValue(), c.pathShown ? c.localPath : "");
        EXPECT_EQ(dlg.PathCtrl()->IsEnabled(), !c.pathShown);
        EXPECT_EQ(dlg.BrowseButton()->IsEnabled(), !c.pathShown);
        // Start is enabled exactly when the request brought a usable path; otherwise the user must
        // supply one first.
        EXPECT_EQ(dlg.StartButton()->IsEnabled(), c.pathShown);
        EXPECT_TRUE(dlg.ExitButton()->IsEnabled());
        EXPECT_EQ(dlg.Filter(), c.filter);
        EXPECT_EQ(dlg.DefaultExtension(), c.extension);
    }
}

// A path in a folder that does not exist, a bare relative name and an empty path must each be
// turned away with the same single message.
TEST(FileTransferDialog, AnInvalidPathIsRefusedAndNothingIsSent) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    for (const char* path : {"/nonexistent/x.txt", "x.txt", ""}) {
        SCOPED_TRACE(path);
        // Cleared on each pass, so the comparison below sees only the messages from this attempt.
        t.messages.Clear();
        CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull), Services(t));
        dlg.PathCtrl()->ChangeValue(path);
        dlg.Start();
        EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"Please enter a valid file path."});
        EXPECT_EQ(dlg.StatusText()->GetLabel(), "Ready");
        // A refused path leaves the status at Ready and no work started, so the dialog can be used
        // again.
        EXPECT_FALSE(dlg.Working());
    }
}

// A pull from the simulator runs to the end inside Start, so everything checked afterwards is its
// final state.
TEST(FileTransferDialog, APullEndsTheDialogWithTheFileInPlace) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = StartSim("127.0.32.1");
    // Sets the bytes the simulator produces for the "event log" request; the file written locally
    // must match them byte for byte.
    sim->SetProduct("event log", "1 Jan 2026 power up\r\n2 Jan 2026 door open\r\n");
    test::ScratchFolder folder;
    const std::string path = folder.File("events.txt");
    // SimServices keeps this clock. A FakeClock is used here, while the tests below that measure
    // real elapsed time pass the program's clock.
    FakeClock clock;
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull), SimServices(clock));
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(path);
    dlg.Start();
    EXPECT_EQ(test::FileBytes(path), "1 Jan 2026 power up\r\n2 Jan 2026 door open\r\n");
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    EXPECT_EQ(dlg.StatusText()->GetLabel(), "Finished Downloading / Ready");
    EXPECT_EQ(dlg.Progress()->GetValue(), 100);
    // A pull that took its path from the user ends by hiding the dialog, unlike the push of a
    // user-chosen file further down.
    EXPECT_FALSE(dlg.IsShown());
    // The controller's ".command" file must be gone once the pull is over.
    EXPECT_EQ(sim->File(".command"), std::nullopt);
    // Nothing of the transfer is left in the data folder.
    for (const auto& e : std::filesystem::directory_iterator(DataFolderPath))
        EXPECT_EQ(e.path().filename().string().find("event_log"), std::string::npos) << e.path();
}

// A fake clock that lets the test act inside the worker's waits.
class ActingClock : public FakeClock {
public:
    // Runs after every SleepMs, so a test can step in while Start is still waiting inside its
    // transfer.
    std::function<void()> onSleep;
    // The base sleep runs first, then the hook, so the clock has already moved when the hook looks
    // at the dialog.
    void SleepMs(int64_t ms) override {
        FakeClock::SleepMs(ms);
        if (onSleep) onSleep();
    }
};

TEST(FileTransferDialog, WhileAPullRunsCloseIsRefusedAndCancelStopsIt) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = StartSim("127.0.32.3");
    // With neverFinish the event log is never ready, so the pull keeps waiting until the user
    // cancels it.
    sim::ProductionOptions never;
    never.neverFinish = true;
    sim->FileStore().SetProductionOptions("event log", never);
    test::ScratchFolder folder;
    const std::string path = folder.File("events.txt");
    ActingClock clock;
    // The ActingClock is handed to the services, so every wait of the worker calls onSleep.
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull, {}, "127.0.32.3"), SimServices(clock));
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(path);
    bool acted = false;
    bool closeRefused = false;
    // Acts at most once, and only after the start button reads Cancel, which shows the transfer is
    // under way.
    clock.onSleep = [&] {
        if (acted || dlg.StartButton()->GetLabel() != "Cancel") return;
        acted = true;
        EXPECT_TRUE(dlg.Working());
        EXPECT_FALSE(dlg.ExitButton()->IsEnabled());
        // Close must be refused while the work runs. IsShown, read just after, shows the window
        // really stayed open.
        EXPECT_FALSE(dlg.Close());
        closeRefused = dlg.IsShown();
        // A second Start while the button reads Cancel asks the running transfer to stop; it does
        // not begin a new one.
        dlg.Start();  // the button reads Cancel
        EXPECT_EQ(dlg.StatusText()->GetLabel(), "Canceling Request...");
    };
    // The outer Start returns only after the cancellation has been handled, so the checks below
    // see the end state.
    dlg.Start();
    EXPECT_TRUE(acted);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"Request Cancelled."});
    // A cancelled pull leaves no partial file at the chosen path.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(dlg.Working());
    EXPECT_FALSE(dlg.IsShown());
}

// An equation set goes up as the controller's file and comes back as an
// equation file, through the program's conversions.
TEST(FileTransferDialog, AnEquationSetGoesUpAndComesBackThroughTheConversions) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = StartSim("127.0.32.4");
    test::ScratchFolder folder;
    const std::string source = folder.File("pumps.tw4equ");
    std::string error;
    // Writes the sample equation set as a local equation file, the source for the upload below.
    ASSERT_TRUE(SaveEquationSetFile(source, test::PumpsSet(), &error)) << error;
    // The converter is owned here and reached only through a raw pointer in services, so it must
    // outlive every dialog in this test.
    std::unique_ptr<ControllerFileConverter> converter =
        MakeTransferConverters(t.app->Context().Data(), t.app->Context().ProgressWindows());
    FakeClock clock;
    TransferServices services = SimServices(clock);
    services.converter = converter.get();

    // A user-file push with no path in the request; the user types the path into the box.
    CFileTransferDlg push(&t.Frame(), Request(TransferKind::UserFile, TransferDirection::Push, {}, "127.0.32.4"), services);
    push.Show();
    push.PathCtrl()->ChangeValue(source);
    push.Start();
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    ASSERT_TRUE(sim->File("equation.cfg"));
    // The size of the converted controller file, as the server stored it.
    EXPECT_EQ(sim->File("equation.cfg")->size(), 351u);
    // A file the user chose leaves the window ready for the next one.
    EXPECT_TRUE(push.IsShown());
    // After a successful push of a user-chosen file, the path box is cleared and Start disabled
    // until a new path is entered.
    EXPECT_EQ(push.PathCtrl()->GetValue(), "");
    EXPECT_FALSE(push.StartButton()->IsEnabled());
    EXPECT_TRUE(push.ExitButton()->IsEnabled());
    // The conversion leaves no copy of the controller's file in the data folder.
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "equation.cfg"));

    t.messages.Clear();
    const std::string pulled = folder.File("pulled.tw4equ");
    // The same services, converter included, so the pull converts the controller's file back into
    // an equation file.
    CFileTransferDlg pull(&t.Frame(), Request(TransferKind::EquationSet, TransferDirection::Pull, {}, "127.0.32.4"), services);
    pull.Show();
    pull.PathCtrl()->ChangeValue(pulled);
    pull.Start();
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    EquationSet read;
    // The pulled file loads with the program's dictionary and keeps the three lines of the set
    // that went up.
    ASSERT_TRUE(LoadEquationSetFile(pulled, t.app->Context().Data().GetDictionary(), read).ok);
    EXPECT_EQ(read.Lines().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "equation.cfg"));

    // A controller file that is no equation set: one box, naming the
    // controller's file and why, and nothing written where the user chose.
    t.messages.Clear();
    // Replaces the simulator's equation product with text that is no equation set, so the
    // conversion of the next pull fails.
    sim->SetProduct("equation", "not an equation set");
    const std::string refused = folder.File("refused.tw4equ");
    CFileTransferDlg again(&t.Frame(), Request(TransferKind::EquationSet, TransferDirection::Pull, {}, "127.0.32.4"),
                           services);
    again.Show();
    again.PathCtrl()->ChangeValue(refused);
    again.Start();
    // Exactly one message box; the streamed text shows what came instead if the count differs.
    ASSERT_EQ(t.messages.Texts().size(), 1u) << t.messages.Texts()[0];
    // The message must begin with this prefix, naming the controller's file; the reason for the
    // failure follows it.
    EXPECT_EQ(t.messages.Texts()[0].rfind("Unable to load file: equation_set.txt. Please try the download again.\n\n", 0),
              0u)
        << t.messages.Texts()[0];
    // The data folder's path must not appear in the message.
    EXPECT_EQ(t.messages.Texts()[0].find(DataFolderPath), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "equation.cfg"));

    // An upload the controller refuses is said in the program's words, with
    // the controller's own reply.
    t.messages.Clear();
    // Adds a fault that refuses any STOR with reply 553, so the next push is refused by the
    // server.
    sim->FileStore().AddFault(sim::Fault::Refuse(553, "STOR *", -1, -1));
    CFileTransferDlg refusedPush(&t.Frame(), Request(TransferKind::UserFile, TransferDirection::Push, {}, "127.0.32.4"),
                                 services);
    refusedPush.Show();
    refusedPush.PathCtrl()->ChangeValue(source);
    refusedPush.Start();
    // The program's own sentence, then a newline, then the server's reply code and text.
    EXPECT_EQ(t.messages.Texts(),
              std::vector<std::string>{"The Tarnwick refused to store the file\n553 Refused by the simulated controller."});
}

// A pulled controller report becomes a report file, which opens in its own
// window when the request asks for it.
TEST(FileTransferDialog, APulledReportIsConvertedAndOpened) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = StartSim("127.0.32.7");
    // Builds a daily report layout and its controller encoding, so the simulator serves real
    // report bytes for "report trans 1".
    const Dictionary& dict = t.app->Context().Data().GetDictionary();
    ReportLayout layout = test::DailyWithData(dict);
    const std::vector<uint8_t> controller = BuildControllerReport(layout, dict).bytes;
    sim->SetProduct("report trans 1", std::string(controller.begin(), controller.end()));
    std::unique_ptr<ControllerFileConverter> converter =
        MakeTransferConverters(t.app->Context().Data(), t.app->Context().ProgressWindows());
    FakeClock clock;
    TransferServices services = SimServices(clock);
    services.converter = converter.get();
    // The report opens before the dialog says the transfer is complete,
    // the status saying it by then.
    std::vector<std::string> messagesAtOpen{"not opened"};
    std::string statusAtOpen;
    CFileTransferDlg* shown = nullptr;
    // Records what the user had been told, and the dialog's status, at the moment the pulled file
    // is opened, then opens it as the program would.
    services.openResult = [&](TransferKind kind, const std::string& path) {
        messagesAtOpen = t.messages.Texts();
        // Reads the status only while shown points at the live dialog.
        if (shown) statusAtOpen = shown->StatusText()->GetLabel().utf8_string();
        OpenPulledDocument(&t.Frame(), kind, path);
    };
    test::ScratchFolder folder;
    const std::string path = folder.File("daily.tw4rep");
    TransferRequest request = Request(TransferKind::ReportTrans1, TransferDirection::Pull, {}, "127.0.32.7");
    // The callback is only expected to run because the request asks for the pulled file to be
    // opened.
    request.doNotOpen = false;
    CFileTransferDlg dlg(&t.Frame(), request, services);
    // Set after construction, before Start, so the callback can read this dialog's status.
    shown = &dlg;
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(path);
    dlg.Start();
    // Cleared once this dialog's transfer is over, so a later call of the callback, from the
    // dialog below that shares these services, cannot read this one.
    shown = nullptr;
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    // No message had been shown when the file opened, so opening comes before "File transfer
    // complete.".
    EXPECT_TRUE(messagesAtOpen.empty());
    EXPECT_EQ(statusAtOpen, "Finished Downloading / Ready");
    ReportFileLayout saved = OpenReportFile(path, dict);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.layout->ItemCount(), 4u);
    bool opened = false;
    // The pulled file must be open as a document of the report template, not only saved on disk.
    for (wxDocument* d : t.Docs().GetDocumentsVector())
        opened |= d->GetFilename().utf8_string() == path && d->GetDocumentTemplate() == t.Frame().GetTemplate(IDR_REPORT);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "TRANRPT1.CFG"));

    // A report the conversion refuses is one box, naming the controller's
    // file (the user's was never written) and why; nothing is saved.
    t.messages.Clear();
    // Serves only the first 100 bytes of the encoded report, so the conversion fails partway
    // through.
    sim->SetProduct("report trans 1", std::string(controller.begin(), controller.begin() + 100));
    const std::string refused = folder.File("refused.tw4rep");
    CFileTransferDlg again(&t.Frame(), request, services);
    again.Show();
    again.PathCtrl()->ChangeValue(refused);
    again.Start();
    // One box naming the controller's file, then a blank line, then the conversion's own reason.
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"Unable to load file: report_trans_1.txt. Please try the "
                                                           "download again.\n\n"
                                                           "elements without terminator at offset 76"});
    EXPECT_FALSE(std::filesystem::exists(refused));
}

// Walks each subdirectory's chain of parameters, stopping at the subdirectory's parameter count
// even if the chain runs on. Returns the first parameter with the given column name, or nullptr
// when none has it.
CParam* FindParam(CDirectory& d, const std::string& column) {
    for (int i = 0; i < d.GetSubdirectoryCount(); ++i) {
        CSubdirectory* s = d.GetSubdirectory(i);
        int k = 0;
        for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
            if (p->ColumnName() == column) return p;
    }
    return nullptr;
}

// A configuration file chosen for an upload is not sent over FTP: it opens
// and pushes all of itself over its own link.
TEST(FileTransferDialog, AConfigurationFileGoesThroughPushAll) {
    // This test builds its own simulator with the file server on the test port, and starts it
    // before the app.
    sim::SimulatorOptions options;
    options.address = "127.0.32.6";
    options.ftp = true;
    options.ftpPort = kFtpPort;
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetVerifyPolls(1);
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    const std::string path = folder.File("site.TW4");
    {
        // A new configuration document, edited and saved to the scratch file that the upload then
        // sends.
        auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
        ASSERT_NE(doc, nullptr);
        ConfigDocument& data = doc->Session().Document();
        data.SetIPAddress(0x7F002006u);
        data.FormatIPAddress();
        CDirectory* meter = nullptr;
        // Picks the meter_config directory whose current row is 19; the parameter value below is
        // set on that same row.
        for (const auto& d : data.Directories())
            if (d->TableName() == "meter_config" && d->GetCurrentRow() == 19) meter = d.get();
        ASSERT_NE(meter, nullptr);
        CParam* factor = FindParam(*meter, "k_factor");
        ASSERT_NE(factor, nullptr);
        factor->SetValue("123.4", 19);
        ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(path)));
        // Marked unmodified after saving, so closing the document raises no save prompt.
        doc->Modify(false);
        t.Docs().CloseDocument(doc, true);
        // Pumps events so the close is fully handled before the dialog is built.
        t.Pump();
    }
    FakeClock clock;
    TransferServices services = SimServices(clock);
    // With pushAll set, the configuration file chosen below goes through PushConfigurationFile and
    // not through the FTP upload.
    services.pushAll = PushConfigurationFile;
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::UserFile, TransferDirection::Push, {}, "127.0.32.6"), services);
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(path);
    dlg.Start();
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    // The edited value reached the controller, read back in the controller's own formatting.
    EXPECT_EQ(sim.Controller().Value("meter_config", "k_factor", {2}, 4), "123.400");
    // No file was stored over FTP; the configuration took its own link.
    for (const auto& e : sim.Controller().Transcript())
        EXPECT_FALSE(e.link == sim::LinkKind::Ftp && e.text.rfind("STOR", 0) == 0) << e.text;
}

TEST(FileTransferDialog, AnUnreachableControllerSaysSoAndEndsTheDialog) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    test::ScratchFolder folder;
    // The program's clock, so the failed connection takes real time, bounded by the two-second
    // time-out below.
    TransferServices services = Services(t);
    services.ftpPort = kFtpPort;  // nothing listens on 127.0.32.5
    services.ftpTimeoutSeconds = 2;
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull, {}, "127.0.32.5"), services);
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(folder.File("events.txt"));
    dlg.Start();
    EXPECT_EQ(t.messages.Texts(),
              std::vector<std::string>{"File transfer connection failed, please check your settings and try again."});
    EXPECT_FALSE(dlg.IsShown());
    // An ordinary transfer shows its own message and reports -1 as its error code.
    EXPECT_EQ(dlg.ErrorCode(), -1);
    // A firmware update leaves the message to its command: the code comes back.
    t.messages.Clear();
    CFileTransferDlg firmware(&t.Frame(), Request(TransferKind::Firmware, TransferDirection::Push, {}, "127.0.32.5"), services);
    firmware.Show();
    const std::string image = folder.File("update.img");
    // Writes a small image file so the path exists and the push reaches the connection attempt.
    std::ofstream(image) << "image";
    firmware.PathCtrl()->ChangeValue(image);
    firmware.Start();
    // For firmware the dialog shows nothing itself; the failure comes back only as
    // fuConnectionFailed through ErrorCode.
    EXPECT_TRUE(t.messages.Texts().empty());
    EXPECT_EQ(firmware.ErrorCode(), int(fuConnectionFailed));
}

// A controller that stops taking part in a pull or a push: the dialog ends
// with the time-out's message once nothing has moved for the session's
// time-out, and within a second of the user's Cancel; either way with
// nothing kept.
TEST(FileTransferDialog, AStallEndsWithItsMessageOrWithinASecondOfCancel) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    auto sim = StartSim("127.0.32.10");
    // A 20000-byte event log, so a stall fault on its download has bytes left to withhold.
    sim->SetProduct("event log", std::string(20000, 'e'));
    test::ScratchFolder folder;
    // More than the loopback's buffers hold, so the upload does block;
    // sparse, so the test writes nothing to disk.
    const std::string cards = folder.File("site.tw4ddb");
    // Creates an empty file and grows it to 48 MiB (48 << 20 = 50331648 bytes) by resizing, so no
    // data is written for it.
    std::ofstream(cards, std::ios::binary).close();
    std::filesystem::resize_file(cards, uint64_t(48) << 20);
    const std::string timedOut = "File transfer connection timed out, please try again.";
    // Builds a fault of the given kind for commands matching pattern, with size set on it.
    auto fault = [](sim::FaultKind kind, const char* pattern, int size) {
        sim::Fault f = sim::Fault::Make(kind, pattern);
        f.size = size;
        return f;
    };
    struct Case {
        const char* name;
        TransferKind kind;
        TransferDirection direction;
        sim::Fault fault;
        // The command whose appearance in the transcript marks the moment the stall begins.
        const char* stalledAt;
        bool cancel;
        std::vector<std::string> messages;
    } cases[] = {
        {"a file that stops", TransferKind::EventLog, TransferDirection::Pull, fault(sim::FaultKind::Stall, "RETR event_log.txt", 3000), "RETR event_log.txt",
         false, {timedOut}},
        {"a file that stops, and Cancel", TransferKind::EventLog, TransferDirection::Pull, fault(sim::FaultKind::Stall, "RETR event_log.txt", 3000),
         "RETR event_log.txt", true, {}},
        {"a listing that never comes", TransferKind::EventLog, TransferDirection::Pull, fault(sim::FaultKind::NoDial, "LIST -al", 0), "LIST -al", false,
         {timedOut}},
        {"a listing that never comes, and Cancel", TransferKind::EventLog, TransferDirection::Pull, fault(sim::FaultKind::NoDial, "LIST -al", 0), "LIST -al",
         true, {"Request Cancelled."}},
        {"an upload not read", TransferKind::DriverDatabase, TransferDirection::Push, fault(sim::FaultKind::Stall, "STOR newddb.tw4ddb.tmp", 5000),
         "STOR newddb.tw4ddb.tmp", false, {timedOut}},
        {"an upload not read, and Cancel", TransferKind::DriverDatabase, TransferDirection::Push, fault(sim::FaultKind::Stall, "STOR newddb.tw4ddb.tmp", 5000),
         "STOR newddb.tw4ddb.tmp", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.messages.Clear();
        sim->Controller().ClearTranscript();
        sim->FileStore().AddFault(c.fault);
        // The program's real clock, because the test measures how long the dialog really takes to
        // end.
        TransferServices services = SimServices(t.app->Context().GetClock());
        // A 20-second time-out in the Cancel cases, so only the click can end them quickly; 1
        // second otherwise, so the time-out ends them.
        services.ftpTimeoutSeconds = c.cancel ? 20 : 1;
        const std::string path = folder.File("events.txt");
        // A push carries the large card file in its request; a pull leaves the path to be typed
        // below.
        CFileTransferDlg dlg(&t.Frame(), Request(c.kind, c.direction, c.direction == TransferDirection::Push ? cards : std::string(),
                                                 "127.0.32.10"),
                             services);
        dlg.Show();
        if (c.direction == TransferDirection::Pull) dlg.PathCtrl()->ChangeValue(path);

        // The user presses the button, which reads Cancel, once the stall has lasted a moment.
        int64_t stalledSince = -1, clickedAt = -1;
        wxTimer watch;
        // Runs every 20 ms while Start blocks, so it can only fire if the dialog keeps pumping
        // events during the transfer.
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (stalledSince < 0 && Sent(*sim, c.stalledAt)) stalledSince = NowMs();
            // Clicks only in Cancel cases, only once, and only after the stall has lasted 300 ms.
            if (!c.cancel || clickedAt >= 0 || stalledSince < 0 || NowMs() - stalledSince < 300) return;
            EXPECT_EQ(dlg.StartButton()->GetLabel(), "Cancel");
            EXPECT_TRUE(dlg.StartButton()->IsEnabled());
            clickedAt = NowMs();
            // A real button event sent through the button's handler, as a user's press would be,
            // instead of calling Start directly.
            wxCommandEvent click(wxEVT_BUTTON, CFileTransferDlg::IDC_START);
            click.SetEventObject(dlg.StartButton());
            dlg.StartButton()->GetEventHandler()->ProcessEvent(click);
        });
        watch.Start(20);
        dlg.Start();
        const int64_t ended = NowMs();
        watch.Stop();

        // Without a stall start there is no point to measure from, so the case stops here.
        ASSERT_GE(stalledSince, 0) << "the stall was never reached";
        if (c.cancel) {
            ASSERT_GE(clickedAt, 0);
            EXPECT_LT(ended - clickedAt, 1000);
        } else {
            // The allowed end is one second of time-out plus two seconds of slack, counted from
            // when the stalled command was first seen.
            EXPECT_LT(ended - stalledSince, 1000 + 2000);
        }
        EXPECT_EQ(t.messages.Texts(), c.messages);
        EXPECT_FALSE(dlg.IsShown());
        EXPECT_FALSE(std::filesystem::exists(path));
        // Neither the final database nor anything named after the transfer may be left on the
        // server or in the data folder.
        EXPECT_FALSE(sim->File("newddb.tw4ddb"));
        for (const auto& e : std::filesystem::directory_iterator(DataFolderPath)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.find("event_log") == std::string::npos && name.find("newddb") == std::string::npos)
                << name;
        }
    }
}

// The probe of a controller whose file server never answers waits its
// time-out out with the window alive: the dialog is pumped every few tens of
// milliseconds, and says so when it gives up. A pump paced too slowly shows
// in the ordinary gaps between the window's events, a blocked wait in one gap
// as long as the time-out; a busy machine that holds the process back now
// and then does neither.
TEST(FileTransferDialog, ConnectingToAPortThatNeverAnswersKeepsTheWindowAlive) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    // A local listener whose port never answers, so the connection attempt can only end by
    // time-out.
    test::SilentPort silent("127.0.32.11");
    test::ScratchFolder folder;
    TransferServices services = Services(t);
    services.ftpPort = silent.Port();
    // Two seconds, so the wait is long enough to hold many timer ticks.
    services.ftpTimeoutSeconds = 2;
    CFileTransferDlg dlg(&t.Frame(), Request(TransferKind::EventLog, TransferDirection::Pull, {}, "127.0.32.11"), services);
    dlg.Show();
    dlg.PathCtrl()->ChangeValue(folder.File("events.txt"));

    std::vector<int64_t> ticks;
    wxString shown;
    wxTimer watch;
    // Each tick stores the time and the status then showing; ticks only arrive if the dialog pumps
    // events while it waits.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ticks.push_back(NowMs());
        shown = dlg.StatusText()->GetLabel();
    });
    watch.Start(10);
    const int64_t start = NowMs();
    dlg.Start();
    const int64_t ended = NowMs();
    watch.Stop();

    EXPECT_EQ(t.messages.Texts(),
              std::vector<std::string>{"File transfer connection failed, please check your settings and try again."});
    // Ending sooner than the time-out would show the dialog had not really waited for the server.
    EXPECT_GE(ended - start, 2000);  // it did wait for the server
    // The last status a tick saw during the wait.
    EXPECT_EQ(shown, "Connecting...");
    ASSERT_FALSE(ticks.empty());
    // The gaps from the start to the first tick and from the last tick to the end are included, so
    // a block at either end also shows.
    std::vector<int64_t> gaps{ticks.front() - start};
    for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back(ticks[i] - ticks[i - 1]);
    gaps.push_back(ended - ticks.back());
    std::sort(gaps.begin(), gaps.end());
    // The median gap; with 201 gaps, for example, gaps[100] after sorting. A few stalls of a busy
    // machine do not move it.
    const int64_t usual = gaps[gaps.size() / 2];
    // A median above 100 ms would mean the pump ran too seldom.
    EXPECT_LE(usual, 100) << ticks.size() << " pumps in " << ended - start << " ms";
    // A single gap of a second or more, half the time-out, would mean one blocked wait.
    EXPECT_LT(gaps.back(), 1000) << ticks.size() << " pumps in " << ended - start << " ms";
}

TEST(FileDownloadDialog, OkPullsTheChosenKindAndReportCancelKeepsItOpen) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    // Records each request the dialog hands it, instead of running a transfer.
    RecordingTransferRunner runner;
    {
        CFileDownloadDlg dlg(&t.Frame(), "127.0.32.9", nullptr, &runner);
        EXPECT_EQ(dlg.GetTitle(), "File Download Selection");
        EXPECT_EQ(dlg.Choice(), 0);
        // Accepting the default first choice hands the runner one Transaction Log pull.
        EXPECT_TRUE(dlg.Accept());
    }
    ASSERT_EQ(runner.requests.size(), 1u);
    EXPECT_EQ(runner.requests[0].kind, TransferKind::TransactionLog);
    EXPECT_EQ(runner.requests[0].direction, TransferDirection::Pull);
    EXPECT_EQ(runner.requests[0].controllerAddress, "127.0.32.9");
    // The pull asks for the result to be opened, and leaves the path for the transfer dialog to
    // ask for.
    EXPECT_FALSE(runner.requests[0].doNotOpen);
    EXPECT_TRUE(runner.requests[0].localPath.empty());

    // Each choice as the user reads it and the kind it pulls; the report slot
    // comes from "Select Report".
    const struct {
        const char* label;
        TransferKind kind;
    } choices[] = {
        {"Transaction Log", TransferKind::TransactionLog}, {"Event Log", TransferKind::EventLog},
        {"Audit Trail Log", TransferKind::AuditLog},       {"Equations File", TransferKind::EquationSet},
        {"Report Files", TransferKind::ReportBatch2},      {"Driver Database File", TransferKind::DriverDatabase},
        {"Translation File", TransferKind::Translation},
    };
    {
        CFileDownloadDlg dlg(&t.Frame(), "127.0.32.9", nullptr, &runner);
        // The dialog offers exactly the choices in the table, in that order.
        EXPECT_EQ(dlg.ChoiceCount(), int(std::size(choices)));
    }
    for (int i = 0; i < int(std::size(choices)); ++i) {
        runner.requests.clear();
        CFileDownloadDlg dlg(&t.Frame(), "127.0.32.9", nullptr, &runner);
        ASSERT_LT(i, dlg.ChoiceCount());
        EXPECT_EQ(dlg.ChoiceButton(i)->GetLabel(), choices[i].label);
        // Stands in for the report-slot prompt and returns slot 2, so the report choice can go
        // ahead without a window.
        dlg.chooseReportSlot = [] { return 2; };
        dlg.ChoiceButton(i)->SetValue(true);
        EXPECT_TRUE(dlg.Accept());
        ASSERT_EQ(runner.requests.size(), 1u);
        EXPECT_EQ(runner.requests[0].kind, choices[i].kind) << choices[i].label;
    }

    runner.requests.clear();
    CFileDownloadDlg dlg(&t.Frame(), "127.0.32.9", nullptr, &runner);
    dlg.Show();
    // The slot prompt returns -1, so choosing Report Files (choice 4 in the table) is cancelled.
    dlg.chooseReportSlot = [] { return -1; };
    dlg.SetChoice(4);
    // The cancelled slot prompt makes Accept fail: no request, the dialog stays open and the
    // choice stays selected.
    EXPECT_FALSE(dlg.Accept());
    EXPECT_TRUE(runner.requests.empty());
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_TRUE(dlg.ChoiceButton(4)->GetValue());
}

TEST(ReportDestDialog, OpensOnReport1TransactionAndReturnsTheChosenSlot) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    CReportDestDlg dlg(&t.Frame());
    EXPECT_EQ(dlg.GetTitle(), "Select Report");
    // Slot 1 is selected when the dialog opens.
    EXPECT_EQ(dlg.Slot(), 1);
    EXPECT_TRUE(dlg.SlotButton(1)->GetValue());
    EXPECT_EQ(dlg.SlotButton(1)->GetLabel(), "User Configured Report 1 - Transaction Report");
    dlg.SlotButton(4)->SetValue(true);
    // Reads the checked button back into Slot.
    EXPECT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(dlg.Slot(), 4);
}

// Pushing a saved driver database through the program's runner and pulling it
// back gives the same cards, in a document opened on the pulled file.
TEST(DriverDbTransfer, PushThenPullThroughTheRunnerGivesTheSameCards) {
    FrameTestApp t;
    // Must be set before startup, so the frame's commands run transfers through the program's
    // runner.
    t.realTransferRunner = true;
    ASSERT_TRUE(StartOffline(t));
    const std::unique_ptr<sim::Simulator> sim = test::StartFileServer(t, "127.0.32.2");
    ASSERT_NE(sim, nullptr);
    // Loads the default sample databases into the simulator's file store.
    sim->FileStore().SetSampleDatabases(sim::Simulator::DefaultTemplatePath(),
                                        sim::Simulator::DefaultDriverTemplatePath());
    AddStandInConfig(t, "127.0.32.2");

    t.Frame().DispatchCommand(ID_NEW_DRIVERDB);
    t.Pump();
    // The document just created is the last one in the manager's list.
    auto* doc = dynamic_cast<CDriverDBDoc*>(t.Docs().GetDocumentsVector().back());
    ASSERT_NE(doc, nullptr);
    doc->Cards() = {CardRecord::FromText("002070001,,1234,John Miller,Haulage North,Bay 3"),
                    CardRecord::FromText("003643039,,0042,Ann Ortiz,,Bay 1"),
                    CardRecord::FromText("1A2B,,0007,Depot card,spare,")};
    doc->UpdateAllViews();
    test::ScratchFolder folder;
    const std::string saved = folder.File("site.tw4ddb");
    auto* view = dynamic_cast<CDriverDBView*>(doc->GetFirstView());
    // Returns the scratch path in place of a save dialog, so OnFileSave writes there without
    // asking.
    view->chooseSavePath = [&](const wxString&) { return wxString::FromUTF8(saved); };
    view->OnFileSave();
    ASSERT_FALSE(doc->IsModified());
    // A copy of the cards as saved, which both the uploaded and the pulled files are compared
    // against.
    const std::vector<CardRecord> cards = doc->Cards();

    // The view's window is activated and events pumped before the transfer commands are dispatched
    // below.
    view->ChildFrame()->Activate();
    t.Pump();
    bool seen = false;
    // The callback runs on the transfer dialog once it is shown; seen records that it ran.
    test::WhenTransferDialogShown(
        [](CFileTransferDlg& dlg) {
            // Start is enabled on arrival, since the push request already carries the saved file's
            // path.
            EXPECT_EQ(dlg.StartButton()->IsEnabled(), true);
            dlg.Start();
        },
        seen);
    // DispatchCommand returns only after the dialog's transfer has run.
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_DUMPALL));
    ASSERT_TRUE(seen);
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    // The server holds the saved file byte for byte, with its ".tmp" upload name gone.
    EXPECT_EQ(sim->File("newddb.tw4ddb"), test::FileBytes(saved));
    EXPECT_EQ(sim->File("newddb.tw4ddb.tmp"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(DataFolderPath + "newddb.tw4ddb"));
    // No transcript entry may begin with "DC1".
    for (const auto& e : sim->Controller().Transcript()) EXPECT_NE(e.text.rfind("DC1", 0), 0u) << e.text;

    t.messages.Clear();
    const std::string pulled = folder.File("pulled.tw4ddb");
    // Pulls the database to the given path through the transfer dialog opened by ID_READALL.
    ASSERT_TRUE(test::TransferThroughTheDialog(t.Frame(), *view, ID_READALL, pulled));
    EXPECT_EQ(t.messages.Texts(), std::vector<std::string>{"File transfer complete."});
    std::vector<CardRecord> read;
    std::string error;
    ASSERT_TRUE(LoadDriverDb(pulled, read, error)) << error;
    // The pulled file holds the same cards as the file that went up.
    EXPECT_EQ(read, cards);
    // The pulled file opened in its own window.
    CDriverDBDoc* opened = nullptr;
    for (wxDocument* d : t.Docs().GetDocumentsVector())
        if (d->GetFilename().utf8_string() == pulled) opened = dynamic_cast<CDriverDBDoc*>(d);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Cards(), cards);
}

TEST(TransferDialogs, Screenshots) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    {
        CFileTransferDlg pull(&t.Frame(), Request(TransferKind::TransactionLog, TransferDirection::Pull), Services(t));
        SaveScreenshot(pull, "transfer_pull");
        // Puts the pull dialog by hand into the state it shows while collecting data, with no
        // transfer running.
        pull.PathCtrl()->ChangeValue("/home/tech/transaction_log.txt");
        pull.StartButton()->SetLabel("Cancel");
        pull.EnableControls(false);
        pull.SetStatus("Collecting Data. Should not take more than 10 Minutes ...");
        pull.SetProgress(0);
        // Start is enabled again after EnableControls(false), so the Cancel button stays clickable
        // while the other controls are disabled.
        pull.EnableStart(true);
        EXPECT_FALSE(pull.ExitButton()->IsEnabled());
        EXPECT_FALSE(pull.BrowseButton()->IsEnabled());
        EXPECT_FALSE(pull.PathCtrl()->IsEnabled());
        SaveScreenshot(pull, "transfer_pull_collecting");
    }
    {
        CFileTransferDlg push(&t.Frame(), Request(TransferKind::DriverDatabase, TransferDirection::Push, "/home/tech/site.tw4ddb"), Services(t));
        SaveScreenshot(push, "transfer_push");
    }
    {
        RecordingTransferRunner runner;
        CFileDownloadDlg download(&t.Frame(), "127.0.32.9", nullptr, &runner);
        SaveScreenshot(download, "download_selection");
    }
    {
        CReportDestDlg dest(&t.Frame());
        SaveScreenshot(dest, "report_destination");
    }
}

}  // namespace
