// The terminal without its window: the command line, the transcript, the
// history, the terminal's own keywords, WAITFOR and macros, against the
// simulated controller over loopback TCP (127.0.21.x).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ProcessAlive.h"
#include "SimSupport.h"
#include "document/ConfigSession.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "online/EmulatorSession.h"
#include "online/SessionEmulatorHost.h"
#include "base/Progress.h"

namespace fs = std::filesystem;

namespace ferrolyn {
namespace {

// The window half of the host: records what the terminal asks of its window.
template <typename Base>
class WindowRecorder : public Base {
public:
    using Base::Base;

    // Counts each request for a macro file and answers with chosenFile, which stays empty unless a
    // test sets it.
    std::string ChooseMacroFile() override {
        ++chooserShown;
        return chosenFile;
    }
    // Each window is kept in `windows`, so it lives as long as the recorder. The session is handed
    // a ForwardingProgress built on the recorded window. onProgress runs first, so a test can hook
    // pumping or cancelling into the window before the session uses it.
    std::unique_ptr<IProgress> CreateProgress(const std::string& text) override {
        windows.push_back(std::make_unique<RecordingProgress>());
        progress = windows.back().get();
        progressTexts.push_back(text);
        if (onProgress) onProgress(*progress);
        return std::make_unique<ForwardingProgress>(*progress);
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    // The step drivers below reset this to 0 and call ExecuteLine while it is positive, so a step
    // that posts no further step ends their loop.
    void PostNextStep() override { ++posted; }
    void CloseWindow() override { ++closes; }
    void Beep() override { ++beeps; }
    void SelectArm(int arm) override { selectedArm = arm; }
    // Collects what the session cut from the front of its transcript, so trimmed followed by
    // Transcript() is all that was written since the last reset.
    void TranscriptTrimmed(const std::string& removed) override { trimmed += removed; }
    void MacroFinished(bool ok) override {
        ++finished;
        finishedOk = ok;
    }

    std::string chosenFile;
    int chooserShown = 0;
    std::vector<std::unique_ptr<RecordingProgress>> windows;
    RecordingProgress* progress = nullptr;  // the last one made
    std::function<void(RecordingProgress&)> onProgress;
    std::vector<std::string> progressTexts;
    std::vector<std::string> statusTexts;
    int posted = 0;
    int closes = 0;
    int beeps = 0;
    int selectedArm = -1;
    int finished = 0;
    bool finishedOk = false;
    std::string trimmed;
};

// A document that is always online and has no protocol object: enough for
// the keywords that never reach the controller.
class OnlineDocument : public EmulatorHost {
public:
    // The default linkState is the value the session accepts as online. OfflineDocumentRunsNothing
    // sets another value to be refused, and GoOffline changes it too.
    int LinkState() override { return linkState; }
    // Without a protocol object, any line that must reach the controller fails with
    // kNotConfiguredText, as the EQ row of AMacroEndsOkOnlyWhenNoLineOfItFailed shows.
    std::shared_ptr<TarnProtocol> HoldProtocol() override { return nullptr; }
    int StationAddress() override { return 1; }
    int ArmAddress(int arm) override { return 10 + arm; }
    void GoOffline() override { linkState = 1; }
    bool PushAll() override { return true; }
    bool PullAll() override { return true; }
    int linkState = 4;
};

using FakeHost = WindowRecorder<OnlineDocument>;

// Time passes as it is read, as it does while a macro runs its own lines.
class TickingClock : public FakeClock {
public:
    // Every read advances 1 ms. A step that keeps checking the clock therefore sees time pass
    // without real waiting, and its time slice can run out.
    int64_t NowMs() override {
        Advance(1);
        return FakeClock::NowMs();
    }
};

// A test's folder for its macro files, gone with it. Declared before the
// terminal's session, it outlives the session, and the macro log the session
// may have opened is closed before the folder goes.
struct MacroFolder {
    // mkdtemp fills in the XXXXXX inside tmpl and returns that buffer; dir copies the name while
    // the buffer still exists.
    MacroFolder() {
        char tmpl[] = "/tmp/ferrolyn-macros-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    // The log is closed first because the session may have it open inside this folder. remove_all
    // takes an error_code so that a failed delete reports through ec instead of throwing from a
    // destructor.
    ~MacroFolder() {
        CMacro::CloseLog();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Binary mode keeps the CR LF line ends the macro reader expects. The temporary stream closes
    // at the end of its statement, so the file is complete before its path is returned.
    std::string Macro(const std::string& name, const std::string& text) const {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path dir;
};

// A terminal without a controller and a folder for its macro files.
struct Offline {
    std::string Macro(const std::string& name, const std::string& text) const { return macros.Macro(name, text); }
    // Plays the file and takes the posted steps until the macros end or
    // `steps` have run.
    void Play(const std::string& file, int steps = 1000) {
        // PLAY only starts the macro and posts its first step; the loop then stands in for the
        // window's event loop.
        session->Execute("PLAY " + file);
        for (int i = 0; i < steps && host.posted > 0; ++i) {
            host.posted = 0;
            session->ExecuteLine();
        }
    }

    // Member order matters. The folder is built first and destroyed last, after the session that
    // may hold its log. The session comes last because it keeps references to host, clock and
    // shared.
    MacroFolder macros;
    FakeHost host;
    TickingClock clock;
    EmulatorShared shared;
    RecordingMessageBackend messages;
    ScopedMessageBackend scopedMessages{&messages};
    std::unique_ptr<EmulatorSession> session = std::make_unique<EmulatorSession>(host, clock, shared);
};
using SimHost = WindowRecorder<SessionEmulatorHost>;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// Short receive time-outs on real time, so silence costs a second.
DocumentLink::NetworkFactory QuickProtocols(Clock& clock) {
    // The lambda keeps a reference to the clock, so the clock must outlive every protocol it
    // makes; SimSession's `network` member is declared first for this reason.
    return [&clock](const std::string& host, int) -> std::shared_ptr<TarnProtocol> {
        auto p = std::make_shared<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
        p->SetTimeout(1);
        return p;
    };
}

// A template document's session with the simulator at `address`.
struct SimSession {
    // Starts the simulator, then points the template document at it. inet_pton yields network byte
    // order, and ntohl turns it into the host order the document stores.
    explicit SimSession(const std::string& address) {
        sim::SimulatorOptions options;
        options.address = address;
        sim = std::make_unique<sim::Simulator>(options);
        sim->Start();
        sim->Controller().SetTranscriptLimit(0);
        session = std::make_unique<ConfigSession>(test::TemplateDocument(), network);
        doc = &session->Document();
        doc->PortIndex(0);
        in_addr a{};
        inet_pton(AF_INET, address.c_str(), &a);
        doc->SetIPAddress(ntohl(a.s_addr));
        doc->FormatIPAddress();
        doc->ProtocolType(0);
        link = &session->Link();
        // The transfer host works on this session's link with the template dictionary and reports
        // a fixed document title.
        auto host = std::make_unique<DocumentTransferHost>(*link, &test::TemplateDictionary());
        host->title = [] { return std::string("site.tw4"); };
        session->SetTransferHost(std::move(host));
    }
    // Disconnects while the session and its link still exist, then destroys the session and stops
    // the simulator last, so nothing is talking to a stopped simulator.
    ~SimSession() {
        link->Disconnect();
        session.reset();
        sim->Stop();
    }

    SystemClock network;
    std::unique_ptr<sim::Simulator> sim;
    ConfigDocument* doc = nullptr;
    std::unique_ptr<ConfigSession> session;
    DocumentLink* link = nullptr;
    RecordingErrorLog errorLog;
    ScopedErrorLogSink scopedErrorLog{&errorLog};
    RecordingMessageBackend messages;
    ScopedMessageBackend scopedMessages{&messages};
};

// A template document online at 127.0.21.n, a terminal on it and a fake clock.
struct Terminal {
    explicit Terminal(int n) : t("127.0.21." + std::to_string(n)) {
        // The factory is set before Connect so that the connection's protocol already has the
        // one-second time-out.
        t.link->SetNetworkFactory(QuickProtocols(t.network));
        t.sim->Controller().SetVerifyPolls(0);
        connected = t.link->Connect(false, false);
        // Clears what Connect sent, so Sent() shows only the test's own lines.
        t.sim->Controller().ClearTranscript();
    }
    std::string Macro(const std::string& name, const std::string& text) const { return macros.Macro(name, text); }
    // Takes the posted macro steps until none is left.
    void RunMacro() {
        // Works like Offline::Play's loop, capped at 1000 steps in case a macro keeps posting.
        for (int guard = 0; guard < 1000 && host.posted > 0; ++guard) {
            host.posted = 0;
            session->ExecuteLine();
        }
    }
    // "@NN text" of every frame the controller received.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        // Frames in the order received, each prefixed with the address it was sent to, as two
        // digits.
        for (const auto& f : t.sim->Controller().Frames(sim::Direction::In)) {
            char at[8];
            std::snprintf(at, sizeof at, "@%02d ", f.address);
            out.push_back(at + f.text);
        }
        return out;
    }

    // macros comes before t so the folder outlives the session and its log. host is built on
    // t.session, and the session, declared last, keeps references to host, clock and shared. The
    // session runs on the fake clock while the protocols use t.network's real one, so DELAY and
    // WAITFOR spacing are checked without real waiting.
    MacroFolder macros;
    SimSession t;
    int connected = 0;
    FakeClock clock;
    EmulatorShared shared;
    SimHost host{*t.session};
    std::unique_ptr<EmulatorSession> session = std::make_unique<EmulatorSession>(host, clock, shared);
};

// --- without a controller ---------------------------------------------------------

TEST(EmulatorSession, TranscriptLinesWithoutAddressArePaddedNeverCut) {
    FakeHost host;
    FakeClock clock;
    EmulatorShared shared;
    EmulatorSession s(host, clock, shared);
    // Extra blanks after the keyword are dropped. The text is padded to 82 characters, then a
    // blank and CR LF follow, so "hello" gets 77 blanks.
    s.Execute("ECHO   hello");
    EXPECT_EQ(s.Transcript(), "hello" + Blanks(77) + " \r\n");
    const std::string longText(100, 'x');
    s.Execute("echo " + longText);
    // Text longer than 82 is kept whole; the 100 x's start after the first line's 85 characters
    // (82 + " \r\n").
    EXPECT_EQ(s.Transcript().substr(85), longText + " \r\n");
    // A nested macro's line starts two blanks further in.
    shared.depth = 1;
    s.Execute("CLS");
    s.Execute("ECHO a");
    // The two-blank indent counts toward the 82 columns: "  a" plus 79 blanks.
    EXPECT_EQ(s.Transcript(), "  a" + Blanks(79) + " \r\n");
}

// Each padded line is 85 characters, so 237 lines make 20145. A 108-character line adds 111 and
// reaches exactly 20256, which is kept whole. Rerun with 109 characters, the total is 20257, so
// the front is cut to leave the last 20000 and the 257 removed go to TranscriptTrimmed.
TEST(EmulatorSession, TranscriptKeepsTheLast20000CharactersOnceItPasses20256) {
    FakeHost host;
    FakeClock clock;
    EmulatorShared shared;
    EmulatorSession s(host, clock, shared);
    std::string all;
    for (int i = 0; i < 237; ++i) {
        const std::string text = "line " + std::to_string(i);
        s.Execute("ECHO " + text);
        all += text + Blanks(82 - text.size()) + " \r\n";
    }
    ASSERT_EQ(all.size(), 20145u);
    // 20256 characters stay whole.
    s.Execute("ECHO " + std::string(108, 'y'));
    all += std::string(108, 'y') + " \r\n";
    ASSERT_EQ(all.size(), 20256u);
    EXPECT_EQ(s.Transcript(), all);
    EXPECT_EQ(host.trimmed, "");
    // CLS starts the second run from an empty transcript.
    s.Execute("CLS");
    host.trimmed.clear();
    all.clear();
    for (int i = 0; i < 237; ++i) {
        const std::string text = "line " + std::to_string(i);
        s.Execute("ECHO " + text);
        all += text + Blanks(82 - text.size()) + " \r\n";
    }
    s.Execute("ECHO " + std::string(109, 'z'));
    all += std::string(109, 'z') + " \r\n";
    ASSERT_EQ(all.size(), 20257u);
    EXPECT_EQ(s.Transcript(), all.substr(257));
    EXPECT_EQ(host.trimmed, all.substr(0, 257));
}

// CommandChanged receives the edit box's whole text after each change. Text of up to three
// characters is upper-cased and rewritten, with the caret at its end. Longer text with no line
// end, or text with nothing to change, is left alone.
TEST(EmulatorSession, CommandLineUpperCasesThreeCharactersAndRunsOnALineEnd) {
    FakeHost host;
    FakeClock clock;
    EmulatorShared shared;
    EmulatorSession s(host, clock, shared);
    struct Case {
        std::string typed;
        bool rewrite;
        std::string shown;
        size_t caret;
    } cases[] = {
        {"e", true, "E", 1},          {"Eq", true, "EQ", 2},   {"EQx", true, "EQX", 3},
        {"EQXy", false, "", 0},       {"EQ", false, "", 0},    // nothing to change
        {"\n", true, "", 0},          {"E\r\n", true, "E", 1}, // too short to run
        {"E\nCHO", true, "ECHO", 1},
    };
    for (const Case& c : cases) {
        CommandLineEdit edit = s.CommandChanged(c.typed);
        EXPECT_EQ(edit.rewrite, c.rewrite) << c.typed;
        EXPECT_EQ(edit.text, c.shown) << c.typed;
        EXPECT_EQ(edit.caret, c.caret) << c.typed;
    }
    // None of the table's rows ran a command.
    EXPECT_EQ(s.Transcript(), "");
    // GTK's Enter and the ribbon's CR LF both run the line, then empty it.
    CommandLineEdit gtk = s.CommandChanged("ECHO one\n");
    EXPECT_TRUE(gtk.rewrite);
    EXPECT_EQ(gtk.text, "");
    s.CommandChanged("ECHO two\r\n");
    EXPECT_EQ(s.Transcript(), "one" + Blanks(79) + " \r\ntwo" + Blanks(79) + " \r\n");
}

// Each executed line goes to the front of the history, which keeps 51, so after 52 lines the
// oldest kept is "ECHO 2". HistoryUp walks from newest to older and HistoryDown walks back. One
// step down past the newest gives an empty line, and the next wraps round to the oldest.
TEST(EmulatorSession, HistoryHolds51LinesAndBrowsesBothWays) {
    FakeHost host;
    FakeClock clock;
    EmulatorShared shared;
    EmulatorSession s(host, clock, shared);
    EXPECT_EQ(s.HistoryUp(), "");
    for (int i = 1; i <= 52; ++i) s.Execute("ECHO " + std::to_string(i));
    ASSERT_EQ(s.History().size(), 51u);
    EXPECT_EQ(s.History().back(), "ECHO 2");
    EXPECT_EQ(s.HistoryUp(), "ECHO 52");
    EXPECT_EQ(s.HistoryUp(), "ECHO 51");
    EXPECT_EQ(s.HistoryDown(), "ECHO 52");
    EXPECT_EQ(s.HistoryDown(), "");  // off the list
    EXPECT_EQ(s.HistoryDown(), "ECHO 2");
    EXPECT_EQ(s.HistoryDown(), "ECHO 3");
}

TEST(EmulatorSession, OfflineDocumentRunsNothing) {
    FakeHost host;
    // Any link state other than the online one makes Execute refuse with kOfflineText and write
    // nothing.
    host.linkState = 2;
    FakeClock clock;
    EmulatorShared shared;
    EmulatorSession s(host, clock, shared);
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    s.Execute("ECHO x");
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{EmulatorSession::kOfflineText});
    EXPECT_EQ(s.Transcript(), "");
}

// The loop macro has no line that waits, so a step would otherwise never return. Each ExecuteLine
// runs lines until kBuiltinSliceMs has passed on the ticking clock, pumps the progress window and
// posts the next step. The 20th pump cancels, and the macro ends as aborted.
TEST(EmulatorSession, AMacroLoopOfItsOwnLinesLetsTheWindowRunAndCancelEndsIt) {
    Offline o;
    const std::string loop = o.Macro("loop.MAC", "// spins\r\nTOP:\r\n// again\r\nGOTO TOP\r\n");
    int pumps = 0;
    o.host.onProgress = [&](RecordingProgress& p) {
        p.OnPump([&p, &pumps] {
            if (++pumps == 20) p.Cancel();
        });
    };
    int64_t longest = 0;
    o.session->Execute("PLAY " + loop);
    for (int i = 0; i < 100 && o.host.posted > 0; ++i) {
        o.host.posted = 0;
        const int64_t start = o.clock.NowMs();
        o.session->ExecuteLine();
        longest = std::max(longest, o.clock.NowMs() - start);
    }
    EXPECT_FALSE(o.session->MacroRunning());
    EXPECT_EQ(pumps, 20);
    // Each step gave the window its turn within the slice (and a little).
    EXPECT_GE(longest, EmulatorSession::kBuiltinSliceMs);
    // The 10 ms margin covers the extra ticks taken by the clock reads around the slice check.
    EXPECT_LT(longest, EmulatorSession::kBuiltinSliceMs + 10);
    EXPECT_EQ(o.host.statusTexts.back(), "Macro aborted by user");
    EXPECT_EQ(o.host.finished, 1);
    EXPECT_FALSE(o.host.finishedOk);
    EXPECT_EQ(o.session->MacroFailure(), "it was cancelled");
}

// Each level echoes "in", plays itself, then echoes "out" once its child returns. The PLAY that
// would open a 17th level fails, so each word is printed kMaxMacroNesting times. The error is
// shown once, and all levels unwind to depth 0 with a single MacroFinished(false).
TEST(EmulatorSession, AMacroThatPlaysItselfStopsSixteenDeep) {
    Offline o;
    const std::string self = (o.macros.dir / "self.MAC").string();
    o.Macro("self.MAC", "ECHO in\r\nPLAY " + self + "\r\nECHO out\r\n");
    o.Play(self);
    EXPECT_FALSE(o.session->MacroRunning());
    EXPECT_EQ(o.session->Depth(), 0);
    const std::string t = o.session->Transcript();
    size_t ins = 0, outs = 0;
    // The trailing blank matches the padded ECHO lines rather than the letters inside other words.
    for (size_t at = 0; (at = t.find("in ", at)) != std::string::npos; ++at) ++ins;
    for (size_t at = 0; (at = t.find("out ", at)) != std::string::npos; ++at) ++outs;
    EXPECT_EQ(ins, EmulatorSession::kMaxMacroNesting);
    EXPECT_EQ(outs, EmulatorSession::kMaxMacroNesting);
    EXPECT_EQ(o.messages.Texts(),
              std::vector<std::string>{"Error executing " + self + "... Macros nested more than 16 deep"});
    EXPECT_EQ(o.host.finished, 1);
    EXPECT_FALSE(o.host.finishedOk);
}

// A macro ends ok only when it reaches its end or EXIT with no line failing. ARM and ADDRESS range
// errors fail without a message box, while GOTO, LOG, PLAY, WAITFOR and an unsendable line each
// show one message.
TEST(EmulatorSession, AMacroEndsOkOnlyWhenNoLineOfItFailed) {
    struct Case {
        std::string text;
        bool ok;
        std::string message;  // the one message shown, if any
    } cases[] = {
        {"ECHO a\r\nDELAY 0\r\n", true, ""},
        {"ECHO a\r\nEXIT\r\nECHO b\r\n", true, ""},
        {"WAITFOR XX\r\nECHO after\r\n", false, "Unknown flag specified in WAITFOR command"},
        {"ARM 9\r\n", false, ""},
        {"ADDRESS 0\r\n", false, ""},
        {"GOTO Nowhere\r\nECHO never\r\n", false, "Error executing @... Label not defined"},
        {"LOG /no/such/folder/x.log\r\nECHO after\r\n", false, "Error executing @... Unable to create file"},
        {"PLAY /no/such/file.MAC\r\n", false, "Error executing /no/such/file.MAC... File not found"},
        // No protocol object: the line cannot be sent.
        {"EQ\r\n", false, EmulatorSession::kNotConfiguredText},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh terminal and folder, so counts and messages don't carry over from
        // one case to the next.
        Offline o;
        const std::string file = o.Macro("m.MAC", c.text);
        o.Play(file);
        EXPECT_FALSE(o.session->MacroRunning()) << c.text;
        EXPECT_EQ(o.host.finished, 1) << c.text;
        EXPECT_EQ(o.host.finishedOk, c.ok) << c.text;
        std::string message = c.message;
        // The macro's path is known only now, so it is put where the expected message has its @.
        if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, file);
        EXPECT_EQ(o.messages.Texts(), message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message})
            << c.text;
        // A script is told why, also where no message said it.
        EXPECT_EQ(o.session->MacroFailure().empty(), c.ok) << c.text;
        if (c.text == "ARM 9\r\n") {
            // The reason quotes the failed line and the error it gave.
            EXPECT_EQ(o.session->MacroFailure(),
                      "the line \"ARM 9\" failed: Invalid arm number entry. Must be an integer from 1-6");
        }
    }
}

// A failed line that the macro went past: the reason says that it failed
// and that the lines after it ran, so a script can tell that they did.
TEST(EmulatorSession, AFailedLineThatTheMacroWentPastSaysTheLaterLinesRan) {
    // MacroRanToEnd stays true after a failed line when the macro went on to its end or EXIT. The
    // reason then counts the lines run after the failure; in the third case ECHO a and EXIT make
    // the 2. When the failed line is the last one, nothing more is added.
    const struct {
        std::string text;
        bool ranToEnd;
        std::string failure;
    } cases[] = {
        {"ADDRESS 100\r\nECHO after\r\n", true,
         "the line \"ADDRESS 100\" failed: Invalid address entry. Must be an integer from 1-99; the 1 line after it "
         "ran"},
        {"ECHO before\r\nARM 9\r\n", true,
         "the line \"ARM 9\" failed: Invalid arm number entry. Must be an integer from 1-6"},
        {"ADDRESS 100\r\nECHO a\r\nEXIT\r\nECHO never\r\n", true,
         "the line \"ADDRESS 100\" failed: Invalid address entry. Must be an integer from 1-99; the 2 lines after "
         "it ran"},
    };
    for (const auto& c : cases) {
        Offline o;
        o.Play(o.Macro("m.MAC", c.text));
        EXPECT_FALSE(o.host.finishedOk) << c.text;
        EXPECT_EQ(o.session->MacroRanToEnd(), c.ranToEnd) << c.text;
        EXPECT_EQ(o.session->MacroFailure(), c.failure) << c.text;
    }
}

// With ConsoleMode on, a nameless PLAY prints an out-of-range error to stdout instead of asking
// for a file, and the macro goes on to its next line.
TEST(EmulatorSession, SilentModeNeverOpensTheChooserForAPlayWithoutAName) {
    Offline o;
    o.host.chosenFile = o.Macro("chosen.MAC", "ECHO chosen\r\n");
    const std::string outer = o.Macro("outer.MAC", "PLAY\r\nECHO after\r\n");
    ConsoleMode = true;
    testing::internal::CaptureStdout();
    o.Play(outer);
    const std::string printed = testing::internal::GetCapturedStdout();
    // ConsoleMode is global, so it is reset at once; the later PLAY here and later tests then run
    // with the window.
    ConsoleMode = false;
    EXPECT_EQ(o.host.chooserShown, 0);
    EXPECT_EQ(printed, "Error executing PLAY... Command argument out of range\r\n");
    EXPECT_NE(o.session->Transcript().find("after"), std::string::npos);
    EXPECT_FALSE(o.host.finishedOk);
    // With a window the chooser asks.
    o.session->Execute("PLAY");
    EXPECT_EQ(o.host.chooserShown, 1);
}

// The real clock is used because the shell line waits on a real child process. The command writes
// its process id, sleeps 30 s and would then touch `late`. Cancelling must end the wait well
// within 10 s, and neither the shell nor its sleep may live on to create `late`.
TEST(EmulatorSession, AShellLineKeepsTheWindowAliveAndCancelEndsItsCommand) {
    Offline o;
    SystemClock clock;
    // Replacing the session gives it real time in place of the ticking clock, still with the same
    // host and shared state.
    o.session = std::make_unique<EmulatorSession>(o.host, clock, o.shared);
    const fs::path pidFile = o.macros.dir / "pid";
    const fs::path late = o.macros.dir / "late";
    int pumps = 0;
    o.host.onProgress = [&](RecordingProgress& p) {
        p.OnPump([&] {
            // Cancelled once the command has surely started and told its id.
            if (++pumps >= 10 && fs::exists(pidFile) && fs::file_size(pidFile) > 0) p.Cancel();
        });
    };
    const auto started = std::chrono::steady_clock::now();
    o.Play(o.Macro("shell.MAC", "SHELL echo $$ > '" + pidFile.string() + "'; sleep 30; touch '" + late.string() +
                                    "'\r\nECHO never\r\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_GE(pumps, 10);
    EXPECT_FALSE(o.session->MacroRunning());
    EXPECT_EQ(o.host.statusTexts.back(), "Macro aborted by user");
    EXPECT_EQ(o.session->Transcript().find("never"), std::string::npos);
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    // The command and what it started are gone, not left running (killed
    // with its group; the kernel may take a moment to finish it).
    for (int i = 0; i < 100 && test::ProcessAlive(pid); ++i) ::usleep(10000);
    EXPECT_FALSE(test::ProcessAlive(pid));
    EXPECT_FALSE(fs::exists(late));
}

// --- against the simulated controller -------------------------------------------

TEST(EmulatorSessionSim, LinesAndTheirTranscript) {
    Terminal term(1);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    // Lines matching VT* are refused, giving the NO05 answer seen in the VT row.
    c.AddFault(sim::Fault::Refuse(5, "VT*"));
    EmulatorSession& s = *term.session;
    s.SetAddress(1);

    // Each row runs one line and checks what reached the controller, the transcript line,
    // Success() and the address in use. CLS, ARM, ADDRESS and blank lines are handled locally and
    // send nothing. Anything else goes to the current address, and a refusal sets Success() false
    // without a message box.
    struct Case {
        std::string line;
        std::vector<std::string> sent;
        std::string transcript;  // the line's transcript text, or "" for none
        bool success;
        int address;
    } cases[] = {
        {"EQ", {"@01 EQ"}, "01EQ" + Blanks(78) + " @@@@@@@@@@@@@@@@\r\n", true, 1},
        {"cls", {}, "", true, 1},
        {"CLS x", {"@01 CLS x"}, "", false, 1},  // the controller refuses it, as any unknown command
        {"arm 2", {}, "arm 2" + Blanks(77) + " Switched to arm 2 \r\n", true, 2},
        {"ARM 2x", {}, "ARM 2x" + Blanks(76) + " Invalid arm number entry. Must be an integer from 1-6\r\n", false, 2},
        {"ARM 7", {}, "", false, 2},
        {"ADDRESS 300", {}, "ADDRESS 300" + Blanks(71) + " Invalid address entry. Must be an integer from 1-99\r\n", false, 2},
        {"address 3", {}, "address 3" + Blanks(73) + " Switched to address 3 \r\n", true, 3},
        {"VT R P1", {"@03 VT R P1"}, "03VT R P1" + Blanks(73) + " NO05 - No Transaction Ever Done\r\n", false, 3},
        {"   ", {}, "", true, 3},
    };
    for (const Case& k : cases) {
        c.ClearTranscript();
        // CLS empties the transcript, so each row's text is its line alone; CLS is local, so it
        // adds nothing to Sent().
        s.Execute("CLS");
        // A sent line shows in the transcript behind its two-digit address, which counts toward
        // the 82 columns, followed by the reply. Local keywords show the line as typed, followed
        // by their own reply.
        s.Execute(k.line);
        EXPECT_EQ(term.Sent(), k.sent) << k.line;
        // Rows whose expected text is "" leave the transcript unchecked.
        if (!k.transcript.empty()) {
            EXPECT_EQ(s.Transcript(), k.transcript) << k.line;
        }
        EXPECT_EQ(s.Success(), k.success) << k.line;
        EXPECT_EQ(s.Address(), k.address) << k.line;
    }
    // The failed ARM lines after ARM 2 left the window's arm at 2.
    EXPECT_EQ(term.host.selectedArm, 2);
    // Refusals and range errors go to the transcript, not to message boxes.
    EXPECT_TRUE(term.t.messages.Texts().empty());
}

// A line typed with a line end goes to the selected arm's address, or to the station's when arm 0
// is selected. Arm 3 is index 2 in the document's arm table, here given address 5.
TEST(EmulatorSessionSim, EnterAddressesTheSelectedArmOrTheStation) {
    Terminal term(2);
    ASSERT_EQ(term.connected, kLinkOnline);
    term.t.doc->ArmAddress(2, 5);  // arm 3
    EmulatorSession& s = *term.session;
    s.SetSelectedArm(3);
    s.CommandChanged("EQ\n");
    s.SetSelectedArm(0);
    s.CommandChanged("RS\n");
    char station[16];
    std::snprintf(station, sizeof station, "@%02d RS", term.t.doc->GetStationAddress());
    EXPECT_EQ(term.Sent(), (std::vector<std::string>{"@05 EQ", station}));
}

// The controller raises ST after three polls, so WAITFOR sends four EQ polls. The fake clock shows
// them spaced at least 100 ms apart, 300 to 399 ms from first to last.
TEST(EmulatorSessionSim, WaitForPollsUntilTheFlagAtMostOncePer100Ms) {
    Terminal term(3);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    EmulatorSession& s = *term.session;
    s.SetAddress(1);

    c.SetStatusFlags({});
    c.ScheduleStatusFlags(3, {"ST"});
    int64_t start = term.clock.NowMs();
    s.Execute("WAITFOR ST");
    EXPECT_EQ(term.Sent(), std::vector<std::string>(4, "@01 EQ"));
    EXPECT_GE(term.clock.NowMs() - start, 300);
    EXPECT_LT(term.clock.NowMs() - start, 400);
    EXPECT_TRUE(s.Success());
    // WAITFOR's transcript line carries no reply text, only the padding.
    EXPECT_EQ(s.Transcript(), "WAITFOR ST" + Blanks(72) + " \r\n");
    EXPECT_EQ(term.host.progressTexts, std::vector<std::string>{"Waiting for status change"});
    // The window opens with its caption, then names the flag being waited for, and is cleared when
    // the flag comes.
    EXPECT_EQ(term.host.progress->Texts(),
              (std::vector<std::string>{"Waiting for status change", "Waiting for ST flag ", ""}));

    // "!" before the name waits for the flag to clear.
    c.ClearTranscript();
    // The flag clears after one poll, so the inverted wait takes two.
    c.ScheduleStatusFlags(1, {});
    s.Execute("WAITFOR !ST");
    EXPECT_EQ(term.Sent().size(), 2u);

    // A "!" in the message does not invert; a message beeps.
    c.ClearTranscript();
    c.SetStatusFlags({});
    c.ScheduleStatusFlags(2, {"ST"});
    // The flag comes on the third poll. The message after the flag name is then shown in the
    // window with one beep, just before the window is cleared.
    s.Execute("WAITFOR ST done!");
    EXPECT_EQ(term.Sent().size(), 3u);
    EXPECT_EQ(term.host.beeps, 1);
    EXPECT_EQ(term.host.progress->Texts().back(), "");
    EXPECT_EQ(term.host.progress->Texts()[term.host.progress->Texts().size() - 2], "done!");

    // An unknown flag sends nothing.
    c.ClearTranscript();
    // An unknown flag is rejected before any poll is sent.
    s.Execute("WAITFOR XX");
    EXPECT_TRUE(term.Sent().empty());
    EXPECT_FALSE(s.Success());
    EXPECT_EQ(term.t.messages.Texts(), std::vector<std::string>{"Unknown flag specified in WAITFOR command"});
}

// The controller never answers EQ, so the first poll times out. The session then takes the
// document offline and says so with kOfflineText, and no second poll is sent.
TEST(EmulatorSessionSim, WaitForEndsWhenTheControllerFallsSilent) {
    Terminal term(4);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    c.SetStatusFlags({});
    c.AddFault(sim::Fault::Make(sim::FaultKind::Silence, "EQ", -1, -1));
    term.session->SetAddress(1);
    term.session->Execute("WAITFOR ST");
    // One poll, then Go Offline's logout.
    const std::vector<std::string> sent = term.Sent();
    EXPECT_EQ(sent.front(), "@01 EQ");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "@01 EQ"), 1);
    EXPECT_FALSE(term.session->Success());
    EXPECT_EQ(term.t.messages.Texts(), std::vector<std::string>{EmulatorSession::kOfflineText});
    EXPECT_EQ(term.t.doc->GetLinkStateValue(), kLinkOffline);
}

// Outer plays inner between its own EQ lines. Inner's lines are indented two blanks in the
// transcript, and its refused VT line stops neither macro. ARM 2 then sends the last EQ to arm 2's
// address, which is read from the document, not assumed.
TEST(EmulatorSessionSim, NestedMacrosIndentAndRefusalsDoNotStopThem) {
    Terminal term(5);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    c.AddFault(sim::Fault::Refuse(5, "VT*"));
    const std::string inner = term.Macro("inner.MAC", "VT R P1\r\nEQ\r\n");
    const std::string outer = term.Macro("outer.MAC", "EQ\r\nPLAY " + inner + "\r\nARM 2\r\nEQ\r\n");
    EmulatorSession& s = *term.session;
    s.SetAddress(1);
    s.Execute("PLAY " + outer);
    EXPECT_EQ(term.host.statusTexts, std::vector<std::string>{"Running macro..."});
    term.RunMacro();

    const int arm2 = term.t.doc->GetArmAddress(1);
    char at2[8];
    // "@NN " fits the 8-byte buffer; at2 + 1 with length 2 takes just the digits for the
    // transcript's prefix.
    std::snprintf(at2, sizeof at2, "@%02d ", arm2);
    EXPECT_EQ(term.Sent(), (std::vector<std::string>{"@01 EQ", "@01 VT R P1", "@01 EQ", std::string(at2) + "EQ"}));
    const std::string status = " @@@@@@@@@@@@@@@@\r\n";
    EXPECT_EQ(s.Transcript(), "PLAY " + outer + Blanks(77 - outer.size()) + " \r\n" +
                                  "01EQ" + Blanks(78) + status +
                                  "PLAY " + inner + Blanks(77 - inner.size()) + " \r\n" +
                                  "  01VT R P1" + Blanks(71) + " NO05 - No Transaction Ever Done\r\n" +
                                  "  01EQ" + Blanks(76) + status +
                                  "ARM 2" + Blanks(77) + " Switched to arm 2 \r\n" +
                                  std::string(at2 + 1, 2) + "EQ" + Blanks(78) + status);
    EXPECT_FALSE(s.MacroRunning());
    EXPECT_EQ(s.Depth(), 0);
    // No progress window is left held once the macros end.
    EXPECT_EQ(term.shared.progress, nullptr);
    EXPECT_EQ(term.host.statusTexts.back(), "Macro complete");
    EXPECT_EQ(term.host.finished, 1);
    // A refusal is the controller's answer: the macro still ran well.
    EXPECT_TRUE(term.host.finishedOk);
}

// A stray "OK" just before a line's own answer: the line takes the "OK",
// the next line finds the real answer waiting, which no line asked for.
// Typed, the next reply says so; in a macro, the macro does not end well.
TEST(EmulatorSessionSim, RepliesNobodyAskedForAreSaid) {
    Terminal term(13);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    EmulatorSession& s = *term.session;
    s.SetAddress(1);
    c.AddFault(sim::Fault::Make(sim::FaultKind::Prefix, "EQ"));
    s.Execute("EQ");
    EXPECT_EQ(s.Reply(), "OK");
    s.Execute("EQ");
    EXPECT_NE(s.Reply().find("(the controller sent replies nobody asked for before the line \"EQ\": the replies "
                             "shown for the lines before it may not be their answers)"),
              std::string::npos)
        << s.Reply();

    c.AddFault(sim::Fault::Make(sim::FaultKind::Prefix, "EQ"));
    s.Execute("PLAY " + term.Macro("m.MAC", "EQ\r\nEQ\r\nECHO done\r\n"));
    term.RunMacro();
    EXPECT_EQ(term.host.finished, 1);
    EXPECT_FALSE(term.host.finishedOk);
    // All three lines ran, but the stray reply makes the macro end not ok, and the reason counts
    // the ECHO after the second EQ.
    EXPECT_TRUE(s.MacroRanToEnd());
    EXPECT_EQ(s.MacroFailure(),
              "the controller sent replies nobody asked for before the line \"EQ\": the replies shown for the lines "
              "before it may not be their answers; the 1 line after it ran");

    // A reply sent twice to the last line is looked for when the macro ends.
    sim::Fault twice = sim::Fault::Make(sim::FaultKind::Duplicate, "EQ");
    // The duplicate comes 5 ms after the answer, so it lands only after the last line already has
    // its reply. The check when the macro ends still finds it, and this second MacroFinished is
    // not ok.
    twice.delayMs = 5;
    c.AddFault(twice);
    s.Execute("PLAY " + term.Macro("last.MAC", "EQ\r\n"));
    term.RunMacro();
    EXPECT_EQ(term.host.finished, 2);
    EXPECT_FALSE(term.host.finishedOk);
    EXPECT_NE(s.MacroFailure().find("nobody asked for after the last line"), std::string::npos) << s.MacroFailure();
}

// RS gets no answer, so inner's first line times out and the document goes offline. Both levels
// end at once: no EQ from either macro is sent, depth returns to 0, the offline message shows
// once, and MacroFinished is called once, not ok.
TEST(EmulatorSessionSim, SilenceMidMacroEndsAllMacrosOnceAndLeavesNothingBusy) {
    Terminal term(6);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    c.AddFault(sim::Fault::Make(sim::FaultKind::Silence, "RS", -1, -1));
    const std::string inner = term.Macro("inner.MAC", "RS\r\nEQ\r\n");
    const std::string outer = term.Macro("outer.MAC", "PLAY " + inner + "\r\nEQ\r\n");
    term.session->SetAddress(1);
    term.session->Execute("PLAY " + outer);
    term.RunMacro();
    // Go Offline logs out; nothing of the macros after the silent line.
    const std::vector<std::string> sent = term.Sent();
    EXPECT_EQ(sent.front(), "@01 RS");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "@01 EQ"), 0);
    EXPECT_FALSE(term.session->MacroRunning());
    EXPECT_EQ(term.session->Depth(), 0);
    EXPECT_EQ(term.shared.progress, nullptr);
    EXPECT_EQ(term.t.messages.Texts(), std::vector<std::string>{EmulatorSession::kOfflineText});
    EXPECT_EQ(term.t.doc->GetLinkStateValue(), kLinkOffline);
    EXPECT_EQ(term.host.finished, 1);
    EXPECT_FALSE(term.host.finishedOk);
}

TEST(EmulatorSessionSim, CancelAbortsTheMacro) {
    Terminal term(7);
    ASSERT_EQ(term.connected, kLinkOnline);
    // Cancelled while the delay waits: the steps after PLAY and EQ pump first.
    int pumps = 0;
    term.host.onProgress = [&](RecordingProgress& p) {
        p.OnPump([&p, &pumps] {
            if (++pumps == 3) p.Cancel();
        });
    };
    const std::string macro = term.Macro("slow.MAC", "EQ\r\nDELAY 30\r\nEQ\r\n");
    term.session->SetAddress(1);
    term.session->Execute("PLAY " + macro);
    term.RunMacro();
    // Only the first EQ reaches the controller, and no progress window is left held.
    EXPECT_EQ(term.Sent(), std::vector<std::string>{"@01 EQ"});
    EXPECT_EQ(term.host.statusTexts.back(), "Macro aborted by user");
    EXPECT_EQ(term.shared.progress, nullptr);
    EXPECT_FALSE(term.session->MacroRunning());
}

// On the fake clock the delay advances exactly 3000 ms, so it waits whole seconds and no more. A
// typed DELAY still ends with the macro status text.
TEST(EmulatorSessionSim, DelayWaitsFullSecondsAndEndsWithMacroComplete) {
    Terminal term(8);
    const int64_t start = term.clock.NowMs();
    term.session->Execute("DELAY 3");
    EXPECT_EQ(term.clock.NowMs() - start, 3000);
    EXPECT_EQ(term.session->Transcript(), "DELAY 3" + Blanks(75) + " Delaying 3 secs\r\n");
    EXPECT_EQ(term.host.progressTexts, std::vector<std::string>{"Executing delay...."});
    EXPECT_EQ(term.host.statusTexts.back(), "Macro complete");
    EXPECT_EQ(term.shared.progress, nullptr);
}

TEST(EmulatorSessionSim, PushAndPullSaySuccessOnlyWhenTheyRanToTheEnd) {
    Terminal term(9);
    ASSERT_EQ(term.connected, kLinkOnline);
    auto& c = term.t.sim->Controller();
    const std::string macro = term.Macro("push.MAC", "PULL\r\nPUSH\r\nEQ\r\n");
    // Arm 1 in use without an address: the push's full online check fails,
    // the pull's check passes it by.
    term.t.doc->ArmAddress(0, 0);
    term.session->SetAddress(1);
    term.session->Execute("PLAY " + macro);
    term.RunMacro();
    const std::string& transcript = term.session->Transcript();
    // Each line's transcript reply says whether it finished. A failed PUSH does not stop the
    // macro, so the EQ after it is still sent.
    EXPECT_NE(transcript.find("PULL" + Blanks(78) + " Pulled Successfully\r\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("PUSH" + Blanks(78) + " Push Failed\r\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("01EQ"), std::string::npos) << transcript;
    EXPECT_FALSE(term.session->MacroRunning());
    (void)c;
}

TEST(EmulatorSessionSim, ExitEndsTheMacroAndClosesTheWindow) {
    Terminal term(10);
    ASSERT_EQ(term.connected, kLinkOnline);
    const std::string macro = term.Macro("exit.MAC", "EQ\r\nEXIT\r\nEQ\r\n");
    term.session->SetAddress(1);
    term.session->Execute("PLAY " + macro);
    term.RunMacro();
    // EXIT stops the macro before the second EQ. It asks the window to close once, and
    // MacroFinished is still called once.
    EXPECT_EQ(term.Sent(), std::vector<std::string>{"@01 EQ"});
    EXPECT_EQ(term.host.closes, 1);
    EXPECT_EQ(term.shared.progress, nullptr);
    EXPECT_EQ(term.host.finished, 1);
}

TEST(EmulatorSessionSim, LogLinesCopyTheTranscriptAndAFailedPlaySaysWhy) {
    Terminal term(11);
    ASSERT_EQ(term.connected, kLinkOnline);
    const fs::path log = term.macros.dir / "t.log";
    EmulatorSession& s = *term.session;
    s.SetAddress(1);
    // LOG with a path opens the log and sets its status text; LOG alone closes it and restores the
    // ready text.
    s.Execute("LOG " + log.string());
    EXPECT_EQ(term.host.statusTexts.back(), "Logging... type LOG with no arguments to close log file");
    s.Execute("EQ");
    s.Execute("LOG");
    EXPECT_EQ(term.host.statusTexts.back(), "Ferrolyn Ready");
    std::ifstream in(log, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log starts with a line of its own, skipped here up to its first CR LF. After it come the
    // same transcript lines the window shows.
    EXPECT_EQ(written.substr(written.find("\r\n") + 2), "01EQ" + Blanks(78) + " @@@@@@@@@@@@@@@@\r\n");

    // A second bare LOG, with no log open, fails with the file-name error. PLAY of a missing file
    // then fails with File not found, and both messages appear in that order.
    s.Execute("LOG");
    EXPECT_FALSE(s.Success());
    s.Execute("PLAY " + (term.macros.dir / "nothing").string());
    EXPECT_FALSE(s.Success());
    EXPECT_EQ(term.t.messages.Texts(),
              (std::vector<std::string>{"Error: Must specify log file name",
                                        "Error executing " + (term.macros.dir / "nothing").string() + "... File not found"}));
    EXPECT_FALSE(s.MacroRunning());
    EXPECT_EQ(term.shared.progress, nullptr);
}

// LOG never waits on a FIFO and never writes through a link; each refusal
// says why, and the log shows a reply's escape sequences by name.
TEST(EmulatorSessionSim, LogRefusesWhatIsNotTheUsersFileAndShowsControlBytes) {
    Terminal term(12);
    ASSERT_EQ(term.connected, kLinkOnline);
    EmulatorSession& s = *term.session;
    const fs::path victim = term.macros.dir / "victim.txt";
    std::ofstream(victim) << "keep";
    const fs::path fifo = term.macros.dir / "f.log";
    const fs::path link = term.macros.dir / "l.log";
    // 0600 lets only the owner read and write the FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(victim, link);
    for (const auto& [path, says] : {std::pair{fifo, "is not a regular file"}, std::pair{link, "is a symbolic link"}}) {
        SCOPED_TRACE(path.string());
        term.t.messages.Clear();
        s.Execute("LOG " + path.string());
        EXPECT_FALSE(s.Success());
        EXPECT_FALSE(CMacro::LoggingOn());
        ASSERT_EQ(term.t.messages.Texts().size(), 1u);
        EXPECT_NE(term.t.messages.Texts()[0].find(says), std::string::npos) << term.t.messages.Texts()[0];
    }
    // The symlink's target still holds its text, so nothing was written through the link.
    std::ifstream keep(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keep)), std::istreambuf_iterator<char>()), "keep");

    const fs::path log = term.macros.dir / "t.log";
    ASSERT_TRUE(MacroLogFile().Open(log.string()));
    // The log writes ESC and BEL by name as <ESC> and <BEL>, while the closing CR LF is kept as
    // bytes.
    MacroLogFile().Write("ZZ 1 \x1b]0;title\x07\x1b[6n\r\n");
    MacroLogFile().Close();
    std::ifstream in(log, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.substr(written.find("\r\n") + 2), "ZZ 1 <ESC>]0;title<BEL><ESC>[6n\r\n");
}

}  // namespace
}  // namespace ferrolyn
