#pragma once
// Every subsystem reports to the user through ShowMessage. The text goes to
// the installed back-end: the wx message dialog in the program, standard
// output in silent mode, a recorder in tests. Box types and answers keep the
// Windows numbering because callers compare against them.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn {

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct MessageRequest {
    std::string text;
    std::string caption;  // empty: the application's title
    unsigned type = MB_OK;
    unsigned helpId = 0;
    // Plain boxes (start-up failures, database step failures and the like)
    // go to the installed back-end whatever the message mode says, except
    // in silent mode, which prints every box.
    bool plain = false;
};

class MessageBackend {
public:
    virtual ~MessageBackend() = default;
    virtual int Show(const MessageRequest& request) = 0;
};

// Silent mode: "%s\r\n" to standard output, flushed, answered with IDOK.
class ConsoleMessageBackend : public MessageBackend {
public:
    int Show(const MessageRequest& request) override;
};

// Tests: records every request and answers from a script (IDOK when the
// script has run out, unless another default is set).
class RecordingMessageBackend : public MessageBackend {
public:
    int Show(const MessageRequest& request) override;
    void Answer(int answer) { answers_.push_back(answer); }
    void SetDefaultAnswer(int answer) { defaultAnswer_ = answer; }
    const std::vector<MessageRequest>& Requests() const { return requests_; }
    std::vector<std::string> Texts() const;
    void Clear() { requests_.clear(); answers_.clear(); }

private:
    std::vector<MessageRequest> requests_;
    std::deque<int> answers_;
    int defaultAnswer_ = IDOK;
};

// Set by "-silent": every box is then printed and answered with IDOK.
extern bool ConsoleMode;

// Writes "<text>\r\n" to standard output at once: how a silent run shows
// a message, whichever window would have shown it. A text of several
// lines is printed as one (see OneLine), so a script reads one line per box.
void PrintMessageLine(const std::string& text);
// The text's lines joined by single blanks, blank lines and the blanks
// around each line left out: "Ferrolyn is offline.\n\nPlease reconnect..."
// becomes "Ferrolyn is offline. Please reconnect...".
std::string OneLine(std::string_view text);
// How many lines PrintMessageLine has written so far: a step that failed
// without one still owes the script its reason.
unsigned long PrintedMessageLines();

// Installs the back-end for every later message (not owned; null restores
// the console back-end).
void SetMessageBackend(MessageBackend* backend);
MessageBackend* GetMessageBackend();

// Scoped back-end for tests and nested uses.
class ScopedMessageBackend {
public:
    explicit ScopedMessageBackend(MessageBackend* backend) : previous_(GetMessageBackend()) { SetMessageBackend(backend); }
    ~ScopedMessageBackend() { SetMessageBackend(previous_); }
    ScopedMessageBackend(const ScopedMessageBackend&) = delete;
    ScopedMessageBackend& operator=(const ScopedMessageBackend&) = delete;

private:
    MessageBackend* previous_;
};

int ShowMessage(const std::string& text, unsigned type = MB_OK, unsigned helpId = 0);
int ShowMessageId(int stringId, unsigned type = MB_OK, unsigned helpId = 0);
// A box with an optional caption that the installed back-end always shows
// (printed in silent mode, as every box).
int ShowPlainMessage(const std::string& text, const std::string& caption = {}, unsigned type = MB_OK);

}  // namespace ferrolyn
