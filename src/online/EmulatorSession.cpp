/*
 * Runs terminal command lines, typed or read from macros. Built-in words (PLAY, CLS, ECHO, PROMPT,
 * ARM, ADDRESS, DELAY, WAITFOR, LOG, PUSH, PULL, EXIT) are carried out here, and any other line
 * goes to the controller through the host's protocol. Each line and its reply is added to a
 * bounded transcript and copied to the macro log. Running macros form a stack of CMacro, innermost
 * last. After every line, MacroStep fetches the next macro line into command_ and asks the host to
 * post another step, so a macro runs one line per step. Failures gather in the failure note, end_
 * holds a pending reason to stop, and the nesting depth and progress window live in a process-wide
 * EmulatorShared.
 */
#include "online/EmulatorSession.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "link/ReplyText.h"
#include "link/TarnProtocol.h"
#include "online/ShellCommand.h"
#include "online/StatusFlagTable.h"
#include "platform/Cp1252.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {
namespace {

// The host link state under which lines are sent; with any other state ExecuteLine shows the
// offline text instead.
constexpr int kLinkOnline = 4;

// Used when Settle after a macro's last line finds extra replies, and by NoteUnasked when it is
// given an empty line.
constexpr const char* kUnaskedAfterLastLine =
    "the controller sent replies nobody asked for after the last line: the replies shown may not answer the lines "
    "they were shown for";

// Prefix match that ignores case: only the line's bytes are raised, so the keyword must be given
// in upper case. For example, "play x" and "ARM3" match "PLAY" and "ARM", and the match fails as
// soon as the line is shorter than the keyword.
bool KeywordAt(const std::string& line, const char* keyword) {
    size_t i = 0;
    for (; keyword[i]; ++i)
        if (i >= line.size() || std::toupper(static_cast<unsigned char>(line[i])) != keyword[i]) return false;
    return true;
}

// Whole-line match: "PUSH" matches, but "PUSH 1" is not a keyword and goes to the controller.
bool IsKeyword(const std::string& line, const char* keyword) {
    return line.size() == std::char_traits<char>::length(keyword) && KeywordAt(line, keyword);
}

// Empty at or past the end, where substr would throw for a position past the size.
std::string From(const std::string& text, size_t pos) { return pos < text.size() ? text.substr(pos) : std::string(); }

std::string TrimLeft(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

std::string TrimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// The integer at the start of a text as the C library reads one: leading
// blanks, a sign, digits; 0 without digits. Clamped to the int range.
long long LeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long n = 0;
    // Each digit is added under a cap of 2^40, so a long run of digits cannot overflow. For
    // example, "  -12abc" gives -12 and "x" gives 0.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) n = std::min(n * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -n : n;
}

// A UTF-8 continuation byte has the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts characters by skipping continuation bytes, so "é" (two bytes) counts as one.
size_t CharCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += IsContinuation(c) ? 0 : 1;
    return n;
}

// The byte offset of character `chars` (the end when the text is shorter).
size_t ByteOffset(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;
        // Returns the index of the lead byte of character number `chars`. For "aéb" with chars 2
        // the result is 3, the byte of 'b'.
        if (seen == chars) return i;
        ++seen;
    }
    return text.size();
}

// Padded with blanks to `width` characters; cut to it when `cut` is set.
std::string Field(const std::string& text, int width, bool cut) {
    // A negative width counts as zero.
    const size_t w = static_cast<size_t>(std::max(width, 0));
    // Cutting at a character boundary never splits a multi-byte character.
    std::string out = cut ? text.substr(0, ByteOffset(text, w)) : text;
    const size_t chars = CharCount(out);
    if (chars < w) out.append(w - chars, ' ');
    return out;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// A single function-local static, built on first call and shared by every session in the process.
EmulatorShared& SharedEmulatorState() {
    static EmulatorShared shared;
    return shared;
}

EmulatorSession::EmulatorSession(EmulatorHost& host, Clock& clock, EmulatorShared& shared)
    : host_(host), clock_(clock), shared_(shared) {}

EmulatorSession::~EmulatorSession() {
    // The macros belong to this terminal; the progress window goes with them.
    if (!macros_.empty()) {
        DiscardMacros();
        shared_.progress.reset();
    }
}

void EmulatorSession::Close() {
    // Unlike the destructor, this also closes the macro log and reports an unfinished macro to the
    // host as failed. The report comes last, after the macros and the progress window are gone.
    const bool hadMacro = !macros_.empty();
    if (hadMacro) {
        DiscardMacros();
        shared_.progress.reset();
    }
    if (CMacro::LoggingOn()) CMacro::CloseLog();
    if (hadMacro) {
        NoteMacroFailure("the terminal was closed");
        host_.MacroFinished(false);
    }
}

// --- the command line ------------------------------------------------------------

CommandLineEdit EmulatorSession::CommandChanged(const std::string& text) {
    CommandLineEdit edit;
    // The text of the last line run is left alone.
    if (text == line_) return edit;
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos) {
        // Text of fewer than four characters with no line break is raised to upper case, with the
        // caret at its end: "ab" becomes "AB" with the caret at 2.
        if (CharCount(text) < 4) {
            std::string upper = UpperAscii(text);
            if (upper != text) {
                edit.rewrite = true;
                edit.text = upper;
                edit.caret = CharCount(upper);
            }
        }
        return edit;
    }
    // A break means Enter was pressed. Every CR and LF is removed from the text that stays in the
    // edit box.
    std::string stripped;
    for (char c : text)
        if (c != '\r' && c != '\n') stripped += c;
    edit.rewrite = true;
    if (end <= 1) {
        // Enter on an empty line or after one character runs nothing.
        edit.text = stripped;
        // The caret goes back where the break was.
        edit.caret = CharCount(text.substr(0, end));
        return edit;
    }
    // A typed line chooses its address anew: the selected arm's address when an arm from 1 to 6 is
    // selected, else the station's. A line run through Execute keeps address_ as it is.
    address_ = selectedArm_ >= 1 && selectedArm_ <= 6 ? host_.ArmAddress(selectedArm_) : host_.StationAddress();
    command_ = stripped;
    ExecuteLine();
    return edit;
}

std::string EmulatorSession::HistoryUp() {
    // cursor_ -1 means no history entry is shown. history_ holds the newest entry first, so Up
    // walks toward older entries. Past the oldest it returns empty and resets; with two entries
    // the cursor goes -1, 0, 1, then empty.
    cursor_ = cursor_ < 0 ? 0 : cursor_ + 1;
    if (cursor_ >= static_cast<int>(history_.size())) {
        cursor_ = -1;
        return {};
    }
    return history_[static_cast<size_t>(cursor_)];
}

std::string EmulatorSession::HistoryDown() {
    // From -1, Down starts at the oldest entry and walks toward newer ones. Past the newest it
    // returns empty; with an empty history it stays at -1.
    cursor_ = cursor_ < 0 ? static_cast<int>(history_.size()) - 1 : cursor_ - 1;
    if (cursor_ < 0) {
        cursor_ = -1;
        return {};
    }
    return history_[static_cast<size_t>(cursor_)];
}

// --- one line ------------------------------------------------------------------------

void EmulatorSession::Execute(const std::string& line) {
    command_ = line;
    ExecuteLine();
}

void EmulatorSession::ExecuteLine() {
    // Counts nested ExecuteLine calls in running_, raised for the whole call including early
    // returns.
    struct Depth {
        int& n;
        explicit Depth(int& r) : n(r) { ++n; }
        ~Depth() { --n; }
    } running(running_);

    std::string line = TrimRight(command_);
    // command_ is emptied before the line runs, so MacroStep can place the next macro line there.
    command_.clear();
    line_ = line;
    cursor_ = -1;
    // A blank line is never sent; a macro simply goes on.
    if (line.empty()) {
        MacroStep();
        return;
    }
    // Newest first, with at most kHistoryLimit entries kept.
    history_.push_front(line);
    if (history_.size() > kHistoryLimit) history_.pop_back();

    if (host_.LinkState() != kLinkOnline) {
        ShowMessage(kOfflineText);
        // A macro cannot go on without the link.
        if (!macros_.empty()) {
            NoteMacroFailure("the document is offline");
            end_ = MacroEnd::Failed;
            MacroStep();
        }
        return;
    }
    const bool inMacro = !macros_.empty();
    // Counts the lines that ran after the run's first failure; FinishedToEnd reports the count.
    if (inMacro && runFailed_) ++linesAfterFailure_;
    // Reset for every line; handlers clear success_ on failure, and SendCommand sets refused_ for
    // a rejected line.
    success_ = true;
    refused_ = false;
    Dispatch(line);
    // A line the controller rejected does not fail the macro. Any other failure is noted together
    // with its reply.
    if (inMacro && !success_ && !refused_) {
        runFailed_ = true;
        NoteMacroFailure("the line \"" + line + "\" failed" + (reply_.empty() ? std::string() : ": " + reply_));
    }
    // Called after every line. With no macro it only pumps the progress window, if there is one.
    MacroStep();
}

void EmulatorSession::Dispatch(std::string line) {
    // Keywords match as prefixes and are tried in this order; a line matching none is sent to the
    // controller.
    if (KeywordAt(line, "PLAY")) return Play();
    // Also resets the trim position and the character count, so trimming starts fresh.
    if (IsKeyword(line, "CLS")) {
        transcript_.clear();
        transcriptStart_ = 0;
        transcriptChars_ = 0;
        host_.TranscriptCleared();
        return;
    }
    if (KeywordAt(line, "ECHO")) {
        line_ = TrimLeft(From(line, 4));
        reply_.clear();
        return AppendTranscript(false);
    }
    if (KeywordAt(line, "PROMPT")) {
        line_ = TrimLeft(From(line, 6));
        reply_.clear();
        ShowMessage(line_);
        return AppendTranscript(false);
    }
    if (KeywordAt(line, "ARM")) return SwitchArm();
    if (KeywordAt(line, "ADDRESS")) return SwitchAddress();
    if (KeywordAt(line, "DELAY")) return Delay();
    if (KeywordAt(line, "WAITFOR")) return WaitFor();
    if (KeywordAt(line, "LOG")) return Log();
    // PUSH and PULL say "... Failed" when they did not run to the end, never a success that did not happen.
    if (IsKeyword(line, "PUSH")) {
        line_ = "PUSH";
        success_ = host_.PushAll();
        reply_ = success_ ? "Pushed Successfully" : "Push Failed";
        return AppendTranscript(false);
    }
    if (IsKeyword(line, "PULL")) {
        line_ = "PULL";
        success_ = host_.PullAll();
        reply_ = success_ ? "Pulled Successfully" : "Pull Failed";
        return AppendTranscript(false);
    }
    if (IsKeyword(line, "EXIT")) {
        // Inside a macro this ends the run as Exit, which MacroStep treats as running to the end.
        if (!macros_.empty()) end_ = MacroEnd::Exit;
        host_.CloseWindow();
        return;
    }
    // A note from NoteUnasked, made outside a macro, is added to this line's reply.
    if (!SendCommand()) success_ = false;
    if (!lineNote_.empty()) {
        reply_ += " (" + lineNote_ + ")";
        lineNote_.clear();
    }
    AppendTranscript(true);
}

void EmulatorSession::Play() {
    // An outermost PLAY starts a new failure record; a nested one adds to its parent's.
    if (macros_.empty()) macroFailure_.clear();
    std::string file = TrimLeft(From(line_, 4));
    if (file.empty()) {
        // A scripted run has nobody to choose the file: the line fails.
        if (ConsoleMode) {
            ShowMessage(std::string("Error executing PLAY... ") + MacroErrorTexts[kMacroArgumentOutOfRange]);
            success_ = false;
            return;
        }
        file = host_.ChooseMacroFile();
    }
    // An empty result from the file chooser runs nothing.
    if (file.empty()) return;
    // Asked only before an outermost macro.
    if (macros_.empty() && CMacro::LoggingOn()) {
        const int answer = ShowPlainMessage(
            "Logging is enabled. Close logfile before running macro?\n(If the macro contains log commands, select Yes "
            "will allow the macro to function as intended)",
            "Terminal Emulator", MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) CMacro::CloseLog();
    }
    reply_.clear();
    AppendTranscript(false);

    // The limit is checked before any macro object is made.
    if (macros_.size() >= kMaxMacroNesting) {
        ShowMessage("Error executing " + file + "... Macros nested more than " + std::to_string(kMaxMacroNesting) +
                    " deep");
        success_ = false;
        return;
    }
    const bool first = macros_.empty();
    // depth counts nesting levels beyond the first and sets the transcript's indent.
    if (!first) ++shared_.depth;
    CMacro* parent = first ? nullptr : macros_.back().get();
    // SHELL lines go through RunShell, which keeps the progress window pumped. The pause check
    // ends a slice of built-in lines once kBuiltinSliceMs has passed, or on Cancel.
    macros_.push_back(std::make_unique<CMacro>(file, parent, [this](const std::string& c) { return RunShell(c); }));
    macros_.back()->SetPauseCheck([this] { return clock_.NowMs() >= sliceEnd_ || Cancelled(); });
    // A file that failed to load leaves the constructor with a nonzero error code. That macro is
    // removed and depth is restored.
    if (macros_.back()->ErrorCode() != kMacroNoError) {
        ShowMessage("Error executing " + file + "... " + macros_.back()->GetErrorText());
        macros_.pop_back();
        if (shared_.depth > 0) --shared_.depth;
        success_ = false;
        return;
    }
    // Run-wide counters are reset only for the outermost macro.
    if (first) {
        runFailed_ = false;
        ranToEnd_ = false;
        linesAfterFailure_ = 0;
    }
    // The macro's first line is not run here: the ExecuteLine that ran PLAY calls MacroStep next,
    // and that fetches it.
    EnsureProgress("Executing macro....");
    host_.SetStatusText("Running macro...");
}

void EmulatorSession::SwitchArm() {
    std::string digits;
    // Blanks anywhere are removed and any non-digit gives 0. The value is capped at 1000, so "ARM
    // 2" gives 2 while "ARM 1 2" gives 12 and is refused.
    for (char c : From(line_, 3))
        if (c != ' ') digits += c;
    int arm = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            arm = 0;
            break;
        }
        arm = std::min(arm * 10 + (c - '0'), 1000);
    }
    if (arm >= 1 && arm <= 6) {
        reply_ = "Switched to arm " + std::to_string(arm) + " ";
        // Sets this session's address and also tells the host about the arm.
        address_ = host_.ArmAddress(arm);
        selectedArm_ = arm;
        host_.SelectArm(arm);
    } else {
        reply_ = "Invalid arm number entry. Must be an integer from 1-6";
        success_ = false;
    }
    AppendTranscript(false);
}

void EmulatorSession::SwitchAddress() {
    // Reads the leading integer, so "ADDRESS 7x" gives 7 and "ADDRESS x" gives 0, which is
    // refused.
    const long long address = LeadingInteger(From(line_, 7));
    // A frame carries two digits; station 0 is never addressed.
    if (address >= 1 && address <= 99) {
        address_ = static_cast<int>(address);
        reply_ = "Switched to address " + std::to_string(address_) + " ";
    } else {
        reply_ = "Invalid address entry. Must be an integer from 1-99";
        success_ = false;
    }
    AppendTranscript(false);
}

void EmulatorSession::EnsureProgress(const std::string& text) {
    // One progress window is shared by all sessions; it is made only when none exists.
    if (shared_.progress) return;
    shared_.progress = host_.CreateProgress(text);
    if (shared_.progress) shared_.progress->SetText(text);
}

bool EmulatorSession::WaitUntil(int64_t untilMs) {
    for (;;) {
        // Pumps the progress window between sleeps of at most 20 ms. Returns false on Cancel and
        // true once the time is reached; with no window it only sleeps.
        if (shared_.progress) {
            shared_.progress->PumpMessages();
            if (shared_.progress->IsCancelled()) return false;
        }
        const int64_t left = untilMs - clock_.NowMs();
        if (left <= 0) return true;
        clock_.SleepMs(std::min<int64_t>(left, 20));
    }
}

void EmulatorSession::Delay() {
    // A negative count would wait for ever.
    const long long seconds = std::max(0LL, LeadingInteger(From(line_, 5)));
    reply_ = "Delaying " + std::to_string(seconds) + " secs";
    AppendTranscript(false);
    EnsureProgress("Executing delay....");
    if (shared_.progress) shared_.progress->SetText(reply_);
    // "DELAY 3" waits 3000 ms. A Cancel ends the wait early and is then handled by MacroStep.
    WaitUntil(clock_.NowMs() + seconds * 1000);
    if (shared_.progress) shared_.progress->SetText(std::string());
}

void EmulatorSession::WaitFor() {
    reply_.clear();
    // The WAITFOR line is logged before line_ becomes "EQ".
    AppendTranscript(false);
    std::string argument = TrimLeft(From(line_, 7));
    // "!" counts only directly before the flag's name: one in the message is text.
    bool waitClear = false;
    if (!argument.empty() && argument[0] == '!') {
        waitClear = true;
        argument = TrimLeft(argument.substr(1));
    }
    const StatusFlagEntry* flag = FindStatusFlag(argument);
    if (!flag) {
        ShowPlainMessage("Unknown flag specified in WAITFOR command");
        success_ = false;
        return;
    }
    // The controller is polled with the line "EQ". Its reply, in Windows-1252, is checked against
    // the flag.
    line_ = "EQ";
    EnsureProgress("Waiting for status change");
    // Text after the argument's first two characters is shown as the message. A message also
    // beeps; with none, a default text names the flag.
    std::string text = TrimLeft(From(argument, 2));
    if (text.empty()) {
        text = std::string("Waiting for ") + flag->name + " flag " + (waitClear ? "to Clear" : "");
    } else {
        host_.Beep();
    }
    if (shared_.progress) shared_.progress->SetText(text);

    for (;;) {
        const int64_t polledAt = clock_.NowMs();
        // The loop ends when the flag reaches the wanted state, on a send failure other than a
        // rejection, or on Cancel. A rejected poll is repeated.
        if (SendCommand()) {
            const FlagState state = StatusFlagState(*flag, Utf8ToCp1252(reply_));
            // A reply too short for the flag tells nothing yet.
            if (state != FlagState::Missing && (state == FlagState::Set) != waitClear) break;
        } else if (lastStatus_ != kCommRejected) {
            // A dead link never answers: the wait ends with the poll.
            success_ = false;
            break;
        }
        // Polls at least kPollIntervalMs apart, so neither the controller nor the log is flooded.
        if (!WaitUntil(polledAt + kPollIntervalMs)) break;
    }
    if (shared_.progress) shared_.progress->SetText(std::string());
}

void EmulatorSession::Log() {
    // LOG closes an open log whatever follows it. With no log open, it opens the named file.
    if (CMacro::LoggingOn()) {
        CMacro::CloseLog();
        host_.SetStatusText("Ferrolyn Ready");
        return;
    }
    if (CMacro::OpenLog(From(line_, 3)) > 0) {
        host_.SetStatusText("Logging... type LOG with no arguments to close log file");
    } else {
        const std::string refused = MacroLogFile().Refusal();
        // An empty refusal is shown as the missing-name message.
        ShowPlainMessage(refused.empty() ? "Error: Must specify log file name" : refused);
        success_ = false;
    }
}

bool EmulatorSession::SendCommand() {
    // Returns true only for a kCommOk reply. Every path sets reply_, and lastStatus_ records the
    // failing status.
    lastStatus_ = kCommOk;
    refused_ = false;
    // Holds the protocol for the length of the call.
    const std::shared_ptr<TarnProtocol> protocol = host_.HoldProtocol();
    if (!protocol) {
        ShowMessage(kNotConfiguredText);
        reply_ = "Communications Disabled";
        lastStatus_ = kCommNotOpen;
        if (!macros_.empty()) end_ = MacroEnd::Failed;
        return false;
    }
    protocol->SetAddress(address_);
    // The whole reply is kept, however long. A typed read may be answered
    // by a text that does not echo it.
    std::string reply;
    // The count of unasked replies is compared around the exchange to spot replies that belong to
    // no line.
    const unsigned unasked = protocol->UnaskedReplies();
    const int status = protocol->Transact(line_, reply, ReplyRule::kOwnOrBare);
    if (protocol->UnaskedReplies() != unasked) NoteUnasked(line_);
    // When nothing was sent, a dropped link goes through LinkFailed and any other error shows a
    // dialog.
    if (status == TarnProtocol::kNotSent) {
        lastStatus_ = protocol->GetStatus();
        reply_ = GetCommErrorText(lastStatus_);
        if (lastStatus_ == kCommDropped) LinkFailed();
        else ShowMessage(protocol->ErrorText(), MB_OKCANCEL, 0);
        return false;
    }
    if (status == kCommOk) {
        reply_ = reply;
        return true;
    }
    lastStatus_ = status;
    // A rejected line reads like "NO07 - " followed by the controller's text for error 7. It is
    // marked refused_, so it does not fail a macro.
    if (status == kCommRejected) {
        refused_ = true;
        char number[16];
        std::snprintf(number, sizeof number, "NO%02d - ", protocol->GetErrorNumber());
        reply_ = number + protocol->GetReplyText();
        return false;
    }
    reply_ = GetCommErrorText(status);
    // A timeout, a drop or a silent link goes through LinkFailed; other errors show a dialog only
    // when no macro runs.
    if (status == kCommTimeout || status == kCommDropped || protocol->LinkSilent()) LinkFailed();
    else if (macros_.empty()) ShowMessage(protocol->ErrorText(), MB_OKCANCEL, 0);
    return false;
}

void EmulatorSession::NoteUnasked(const std::string& line) {
    // Found before this line's own answer: the replies shown for earlier
    // lines may have been other lines' answers.
    const std::string why = line.empty()
        ? std::string(kUnaskedAfterLastLine)
        : "the controller sent replies nobody asked for before the line \"" + line +
              "\": the replies shown for the lines before it may not be their answers";
    // Outside a macro the note is attached to this line's reply; inside one it fails the run.
    if (macros_.empty()) {
        lineNote_ = why;
        return;
    }
    // On the run's first failure the count starts from zero, so the line that showed the extra
    // replies is not counted among those after it.
    if (!runFailed_) linesAfterFailure_ = 0;
    runFailed_ = true;
    NoteMacroFailure(why);
}

void EmulatorSession::LinkFailed() {
    // A running macro ends in its step, with one message for all of it.
    if (!macros_.empty()) {
        end_ = MacroEnd::LinkLost;
        return;
    }
    // Outside a macro the session goes offline at once.
    host_.GoOffline();
    ShowMessage(kOfflineText);
}

// --- transcript and log ----------------------------------------------------------------

void EmulatorSession::AppendTranscript(bool withAddress) {
    // Indents two blanks per nesting level. With an address, the line is cut and padded to 80
    // minus the indent after the two-digit address: depth 1 and address 5 give "  05" and 78
    // characters. Without one, it is padded to 82 minus the indent and never cut.
    const int indent = 2 * shared_.depth;
    std::string text(static_cast<size_t>(indent), ' ');
    if (withAddress) {
        char address[16];
        std::snprintf(address, sizeof address, "%02d", address_);
        text += address;
        text += Field(line_, 80 - indent, true);
    } else {
        text += Field(line_, 82 - indent, false);
    }
    // The reply follows one blank, and the entry ends with CRLF.
    text += " " + reply_ + "\r\n";

    transcript_ += text;
    transcriptChars_ += CharCount(text);
    host_.TranscriptAppended(text);
    // Past kTranscriptLimit characters, the start moves so that kTranscriptKeep characters remain.
    // The dropped bytes stay in the string until the start passes 16 times the limit, so the erase
    // happens seldom. The host is given the removed text.
    if (transcriptChars_ > kTranscriptLimit) {
        const std::string_view shown = std::string_view(transcript_).substr(transcriptStart_);
        const size_t cut = ByteOffset(shown, transcriptChars_ - kTranscriptKeep);
        const std::string removed(shown.substr(0, cut));
        transcriptStart_ += cut;
        transcriptChars_ = kTranscriptKeep;
        if (transcriptStart_ > 16 * kTranscriptLimit) {
            transcript_.erase(0, transcriptStart_);
            transcriptStart_ = 0;
        }
        host_.TranscriptTrimmed(removed);
    }
    // Every transcript entry is copied to the log while it is open.
    WriteLog(text);
}

void EmulatorSession::WriteLog(const std::string& text) {
    // The log is written in Windows-1252.
    if (CMacro::LoggingOn()) MacroLogFile().Write(Utf8ToCp1252(text));
}

// --- macros ----------------------------------------------------------------------------------

void EmulatorSession::DiscardMacros() {
    // Pops the innermost macro first and lowers depth for each one. Clearing end_ also drops any
    // pending reason to stop.
    while (!macros_.empty()) {
        macros_.pop_back();
        if (shared_.depth > 0) --shared_.depth;
    }
    end_ = MacroEnd::None;
}

bool EmulatorSession::Cancelled() const { return shared_.progress && shared_.progress->IsCancelled(); }

int EmulatorSession::RunShell(const std::string& commandLine) {
    ShellCommand command;
    if (!command.Start(commandLine)) return -1;
    for (;;) {
        int status = 0;
        // Polls every 20 ms, pumping the progress window or the clock so the window stays
        // responsive.
        if (command.Finished(&status)) return status;
        if (shared_.progress) shared_.progress->PumpMessages();
        else clock_.Pump();
        // Cancel stops the wait; the command goes with it.
        if (Cancelled()) return -1;
        clock_.SleepMs(20);
    }
}

std::string EmulatorSession::NextMacroLine() {
    CMacro& macro = *macros_.back();
    // The innermost macro gives the line; its failure is reported once, through TakeFailure.
    std::string line = macro.GetNextLine();
    // A jump to a missing label ends the macro: said, not taken for its end.
    if (macro.TakeFailure()) {
        runFailed_ = true;
        NoteMacroFailure(macro.GetErrorText());
        ShowMessage("Error executing " + macro.Name() + "... " + macro.GetErrorText());
    }
    return line;
}

void EmulatorSession::MacroStep() {
    const bool hadMacro = !macros_.empty();
    // A pending end (Failed, LinkLost or Exit) stops the whole stack before any further line.
    if (hadMacro && end_ != MacroEnd::None) {
        const MacroEnd end = end_;
        DiscardMacros();
        line_.clear();
        command_.clear();
        shared_.progress.reset();
        if (end == MacroEnd::LinkLost) {
            NoteMacroFailure("the link was lost");
            host_.GoOffline();
            ShowMessage(kOfflineText);
        }
        if (end == MacroEnd::Exit) FinishedToEnd();
        // The host is told of success only for an Exit with no failure noted.
        host_.MacroFinished(end == MacroEnd::Exit && !runFailed_);
        return;
    }
    end_ = MacroEnd::None;
    if (hadMacro) {
        // Starts a new slice for the pause check.
        sliceEnd_ = clock_.NowMs() + kBuiltinSliceMs;
        command_ = NextMacroLine();
        // Each ended macro is popped and its parent goes on from its own next line. An empty line
        // from a pause leaves command_ empty, and the next step goes straight on.
        while (!macros_.empty() && macros_.back()->State() == kMacroEnded) {
            macros_.pop_back();
            if (shared_.depth > 0) --shared_.depth;
            if (!macros_.empty()) command_ = NextMacroLine();
        }
    }
    bool cancelled = false;
    if (shared_.progress) {
        shared_.progress->PumpMessages();
        // Cancel is checked only after pumping, so a click during this step still counts.
        cancelled = shared_.progress && shared_.progress->IsCancelled();
        if (cancelled) {
            NoteMacroFailure("it was cancelled");
            DiscardMacros();
            line_.clear();
            command_.clear();
        }
        if (macros_.empty()) {
            host_.SetStatusText(cancelled ? "Macro aborted by user" : "Macro complete");
            shared_.progress.reset();
        }
    }
    if (!macros_.empty()) {
        // Lines remain: the next one is already in command_, and the host is asked to post the
        // next step.
        host_.PostNextStep();
    } else if (hadMacro) {
        if (!cancelled) {
            // A reply to the last line may still be on the way twice.
            if (const std::shared_ptr<TarnProtocol> protocol = host_.HoldProtocol()) {
                const unsigned unasked = protocol->UnaskedReplies();
                // Gives late replies to the last line a chance to arrive; any that do fail the
                // run.
                protocol->Settle();
                if (protocol->UnaskedReplies() != unasked) {
                    runFailed_ = true;
                    NoteMacroFailure(kUnaskedAfterLastLine);
                }
            }
            FinishedToEnd();
        }
        host_.MacroFinished(!cancelled && !runFailed_);
    }
}

void EmulatorSession::FinishedToEnd() {
    // With one failure followed by 3 more lines, the note gains "; the 3 lines after it ran".
    ranToEnd_ = true;
    // A script must be able to tell that the lines after a failed one ran
    // (and may have changed the controller).
    if (runFailed_ && linesAfterFailure_ > 0)
        macroFailure_ += "; the " + std::to_string(linesAfterFailure_) + (linesAfterFailure_ == 1 ? " line" : " lines") +
                         " after it ran";
}

}  // namespace ferrolyn
