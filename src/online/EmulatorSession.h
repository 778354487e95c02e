#pragma once
// Everything of a terminal window that is not a window: the command line's
// rules, the execution of one line (the terminal's own keywords or a
// controller command sent through the document's protocol object), the
// transcript, the command history and the running macros. The window (or a
// test) supplies an EmulatorHost for the document and the screen.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "online/CMacro.h"
#include "platform/Clock.h"

namespace ferrolyn {

class IProgress;
class TarnProtocol;

// What a terminal needs of its configuration document and its window.
class EmulatorHost {
public:
    virtual ~EmulatorHost() = default;

    // --- the configuration document ---
    virtual int LinkState() = 0;
    // The protocol object, held for one command (a nested wait may release
    // the link meanwhile); null when the document has none.
    virtual std::shared_ptr<TarnProtocol> HoldProtocol() = 0;
    virtual int StationAddress() = 0;
    // Arm 1..6.
    virtual int ArmAddress(int arm) = 0;
    // The link failed under a command: the document goes offline.
    virtual void GoOffline() = 0;
    // The document's Push All and Pull All: true only when they ran to the
    // end (a push confirmed by the controller) and no value failed.
    virtual bool PushAll() = 0;
    virtual bool PullAll() = 0;

    // --- the window ---
    // The macro file to play; empty when the user cancels.
    virtual std::string ChooseMacroFile() = 0;
    virtual std::unique_ptr<IProgress> CreateProgress(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Run EmulatorSession::ExecuteLine once more, later, from the event loop.
    virtual void PostNextStep() = 0;
    // Close the terminal's window, later.
    virtual void CloseWindow() = 0;
    virtual void Beep() {}
    // The arm list shows arm n's entry selected (0: none).
    virtual void SelectArm(int /*arm*/) {}
    virtual void TranscriptAppended(const std::string& /*text*/) {}
    // The transcript lost `removed` from its beginning.
    virtual void TranscriptTrimmed(const std::string& /*removed*/) {}
    virtual void TranscriptCleared() {}
    // The last running macro has ended, however it ended: ok when it ran
    // to its end and none of its lines failed (a controller's refusal is an
    // answer, not a failure).
    virtual void MacroFinished(bool /*ok*/) {}
};

// What all terminals of the program share: the nesting depth of macros and
// the one progress window of macros, delays and waits.
struct EmulatorShared {
    int depth = 0;
    std::unique_ptr<IProgress> progress;
};
EmulatorShared& SharedEmulatorState();

// What the command line's change leaves in the command line.
struct CommandLineEdit {
    bool rewrite = false;  // write `text` back (without a change event)
    std::string text;
    size_t caret = 0;      // in characters
};

class EmulatorSession {
public:
    static constexpr const char* kOfflineText = "Ferrolyn is offline.\n\nPlease reconnect and try again.";
    static constexpr const char* kNotConfiguredText =
        "Communications Not Yet configured.\n                       Close Terminal Emulator and select "
        "'Options|Options for this Document...'";
    static constexpr size_t kTranscriptLimit = 20256;
    static constexpr size_t kTranscriptKeep = 20000;
    static constexpr size_t kHistoryLimit = 51;
    static constexpr int64_t kPollIntervalMs = 100;
    // A macro's own lines run for at most this long before the window's
    // events (Cancel, Escape) get their turn.
    static constexpr int64_t kBuiltinSliceMs = 50;
    // Macros playing macros: a macro that plays itself stops here.
    static constexpr size_t kMaxMacroNesting = 16;

    EmulatorSession(EmulatorHost& host, Clock& clock, EmulatorShared& shared = SharedEmulatorState());
    ~EmulatorSession();
    EmulatorSession(const EmulatorSession&) = delete;
    EmulatorSession& operator=(const EmulatorSession&) = delete;

    // The command line changed to `text`: the first three characters are
    // upper-cased; a line end (CR or LF) runs the line before it, addressed
    // to the selected arm or, with none, to the station.
    CommandLineEdit CommandChanged(const std::string& text);
    // Runs the command text (or the macro's next line) and takes the macro
    // step that follows every line.
    void ExecuteLine();
    // Runs `line` as if typed and entered, at the current address.
    void Execute(const std::string& line);

    // Up and Down in the command line: the older or newer history line, or
    // an empty text once the cursor runs off the list.
    std::string HistoryUp();
    std::string HistoryDown();

    // The arm list's selection: arm 1..6, or 0 for none.
    void SetSelectedArm(int arm) { selectedArm_ = arm; }
    int SelectedArm() const { return selectedArm_; }

    // Ends every macro and closes the shared progress window and the macro
    // log; the window calls it as it goes.
    void Close();
    // True while a line is running (a nested wait may let events through).
    bool Running() const { return running_ > 0; }

    std::string Transcript() const { return transcript_.substr(transcriptStart_); }
    const std::string& LastLine() const { return line_; }
    const std::string& Reply() const { return reply_; }
    const std::string& CommandText() const { return command_; }
    void SetCommandText(std::string text) { command_ = std::move(text); }
    int Address() const { return address_; }
    void SetAddress(int address) { address_ = address; }
    bool Success() const { return success_; }
    bool MacroRunning() const { return !macros_.empty(); }
    // Why the last macro played did not run to its end (its failing line
    // and the answer, a cancel, a closed terminal); empty when it did.
    const std::string& MacroFailure() const { return macroFailure_; }
    // The last macro played went through its last line (or EXIT) although
    // MacroFailure() names a line that failed: the lines after it ran.
    bool MacroRanToEnd() const { return ranToEnd_; }
    int Depth() const { return shared_.depth; }
    const std::deque<std::string>& History() const { return history_; }

private:
    void Dispatch(std::string line);
    void Play();
    void SwitchArm();
    void SwitchAddress();
    void Delay();
    void WaitFor();
    void Log();
    bool SendCommand();
    void LinkFailed();
    void AppendTranscript(bool withAddress);
    void WriteLog(const std::string& text);
    void MacroStep();
    // The running macro's next line; a failed line of its own is reported.
    std::string NextMacroLine();
    void DiscardMacros();
    // A SHELL line: runs the command while the window stays alive; Cancel
    // ends the command.
    int RunShell(const std::string& commandLine);
    bool Cancelled() const;
    void EnsureProgress(const std::string& text);
    // Pumps the progress window until `untilMs`; false when it was cancelled.
    bool WaitUntil(int64_t untilMs);

    EmulatorHost& host_;
    Clock& clock_;
    EmulatorShared& shared_;

    std::string command_;
    std::string line_;
    std::string reply_;
    int address_ = 1;
    bool success_ = true;
    int selectedArm_ = 0;
    int lastStatus_ = 0;

    // The text from transcriptStart_ on is the transcript; what lies before
    // it was trimmed and is dropped now and then, not at every line.
    std::string transcript_;
    size_t transcriptStart_ = 0;
    size_t transcriptChars_ = 0;

    std::deque<std::string> history_;  // newest first
    int cursor_ = -1;

    // Why the running macros end before their last line.
    enum class MacroEnd { None, Exit, Failed, LinkLost };

    std::vector<std::unique_ptr<CMacro>> macros_;  // the running one last
    MacroEnd end_ = MacroEnd::None;
    bool refused_ = false;     // the last command was refused by the controller
    bool runFailed_ = false;   // a line of the running macros failed
    std::string macroFailure_;  // the first reason they end early
    void NoteMacroFailure(const std::string& why) {
        if (macroFailure_.empty()) macroFailure_ = why;
    }
    bool ranToEnd_ = false;
    int linesAfterFailure_ = 0;  // lines run after the first failed one
    // The controller sent frames nobody asked for under the running macros.
    void NoteUnasked(const std::string& line);
    // The last macro ended through its last line or EXIT.
    void FinishedToEnd();
    std::string lineNote_;  // said after a typed line's reply
    int64_t sliceEnd_ = 0;     // the macro's own lines pause from here on
    int running_ = 0;
};

}  // namespace ferrolyn
