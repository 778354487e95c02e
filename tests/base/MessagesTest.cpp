/*
 * Tests the message layer as the rest of the program sees it. With the global ConsoleMode set,
 * ShowMessage, ShowMessageId and ShowPlainMessage each print their text as one CRLF-ended line on
 * standard output, show control bytes by name and answer IDOK. Otherwise the request reaches the
 * backend that ScopedMessageBackend installs. Here that is a RecordingMessageBackend, which keeps
 * each request and answers first from its queued answers, then from its default. CommandTooltip is
 * checked alongside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "resources/StringTable.h"
#include "base/Messages.h"

using namespace ferrolyn;

namespace {

// Runs f with standard output captured, returns what it printed.
template <typename F>
std::string CaptureStdout(F f) {
    // Flushing first keeps earlier buffered output out of the capture, and flushing after f puts
    // everything f printed into it.
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Clears ConsoleMode on scope exit so later tests reach the backend, even when an ASSERT returns
// early.
struct ConsoleModeGuard {
    ConsoleModeGuard() { ConsoleMode = true; }
    ~ConsoleModeGuard() { ConsoleMode = false; }
};

}  // namespace

TEST(Messages, SilentModePrintsEachBoxTypeAndAnswersOk) {
    RecordingMessageBackend rec;
    ScopedMessageBackend scope(&rec);
    ConsoleModeGuard silent;
    for (unsigned type : std::initializer_list<unsigned>{MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL,
                          unsigned(MB_YESNO | MB_ICONQUESTION)}) {
        int answer = 0;
        std::string out = CaptureStdout([&] { answer = ShowMessage("Save changes?", type); });
        EXPECT_EQ(out, "Save changes?\r\n") << "type " << type;
        EXPECT_EQ(answer, IDOK) << "type " << type;
    }
    // No request was recorded, so console mode answers without the backend at all.
    EXPECT_TRUE(rec.Requests().empty());
}

TEST(Messages, SilentModePrintsAQuotedReplysControlBytesByName) {
    ConsoleModeGuard silent;
    const std::string out = CaptureStdout(
        [] { ShowMessage("File transfer failed: 550 \x1b]0;owned\x07\x1b[2J gone\nTry again.\r\n\x7f"); });
    // ESC, BEL and DEL are printed by name in angle brackets, and the embedded newline and CRLF
    // become spaces, so a quoted reply cannot move or retitle the terminal.
    EXPECT_EQ(out, "File transfer failed: 550 <ESC>]0;owned<BEL><ESC>[2J gone Try again. <DEL>\r\n");
}

// A script reads one line per box, however many lines the box has.
TEST(Messages, SilentModePrintsEveryBoxAsOneLine) {
    ConsoleModeGuard silent;
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"Ferrolyn is offline.\n\nPlease reconnect and try again.", "Ferrolyn is offline. Please reconnect and try again."},
        {"\n  Unable to save x.TW4.\r\n\r\n\tNo such file or directory \n\n", "Unable to save x.TW4. No such file or directory"},
        {"one line", "one line"},
        {"\n\n", ""},
        // A carriage return inside a line is shown, not obeyed.
        {"50%\rdone", "50%<CR>done"},
    };
    // Leading and trailing whitespace is dropped and each run of line breaks becomes one space.
    // For example, "\n\n" prints only the closing CRLF.
    for (const auto& c : cases) EXPECT_EQ(CaptureStdout([&] { ShowMessage(c.text); }), std::string(c.printed) + "\r\n");
}

TEST(Messages, SilentModePrintsStringTableTextNotItsId) {
    ConsoleModeGuard silent;
    // The id is looked up in the string table and its text printed, and the Yes/No box still
    // answers IDOK.
    std::string out = CaptureStdout([] { EXPECT_EQ(ShowMessageId(106, MB_YESNO), IDOK); });
    EXPECT_EQ(out, "Windows sockets initialization failed.\r\n");
}

TEST(Messages, SilentModePrintsPlainBoxesTooWhileOtherwiseTheyReachTheBackEnd) {
    RecordingMessageBackend rec;
    rec.Answer(IDNO);
    ScopedMessageBackend scope(&rec);
    {
        ConsoleModeGuard silent;
        // The unary plus turns each captureless lambda into a function pointer, so both share one
        // initializer_list element type.
        for (auto show : {+[] { return ShowPlainMessage("SQLITE_BUSY", "CSqlStatement::Execute", MB_YESNO); },
                          +[] { ShowPlainMessage("SQLITE_BUSY", "CSqlStatement::Execute"); return int(IDOK); }}) {
            int answer = 0;
            EXPECT_EQ(CaptureStdout([&] { answer = show(); }), "SQLITE_BUSY\r\n");
            EXPECT_EQ(answer, IDOK);
        }
        EXPECT_TRUE(rec.Requests().empty());
    }
    // Without console mode nothing is printed and the queued IDNO comes back, and the single
    // request keeps the caption and the plain flag.
    EXPECT_EQ(CaptureStdout([] { EXPECT_EQ(ShowPlainMessage("SQLITE_BUSY", "CSqlStatement::Execute", MB_YESNO), IDNO); }), "");
    ASSERT_EQ(rec.Requests().size(), 1u);
    EXPECT_EQ(rec.Requests()[0].caption, "CSqlStatement::Execute");
    EXPECT_TRUE(rec.Requests()[0].plain);
}

TEST(Messages, RecorderAnswersFromItsScriptThenTheDefault) {
    RecordingMessageBackend rec;
    // Queued answers are used in order, and once they run out every box gets the default.
    rec.Answer(IDYES);
    rec.Answer(IDCANCEL);
    rec.SetDefaultAnswer(IDNO);
    ScopedMessageBackend scope(&rec);
    EXPECT_EQ(ShowMessage("a", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(ShowMessage("b", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessage("c", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rec.Requests()[0].type, unsigned(MB_YESNOCANCEL));
}

TEST(Messages, CommandTooltipsShowTheTitleAboveThePrompt) {
    EXPECT_EQ(CommandTooltip(ID_READALL), "Pull All\nPulls all configuration parameters from Tarnwick to Ferrolyn");
    EXPECT_EQ(CommandTooltip(ID_FILE_NEW), "New Ferrolyn Document\nLaunches a new document");
    // An id with no command gives an empty tooltip.
    EXPECT_EQ(CommandTooltip(-12345), "");
}
