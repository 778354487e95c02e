#include "base/Messages.h"

#include <cstdio>

#include "platform/ControlBytes.h"
#include "resources/StringTable.h"

namespace ferrolyn {

bool ConsoleMode = false;

namespace {
ConsoleMessageBackend& ConsoleBackend() {
    static ConsoleMessageBackend backend;
    return backend;
}
MessageBackend*& Installed() {
    static MessageBackend* backend = nullptr;
    return backend;
}
}  // namespace

namespace {
unsigned long printedLines = 0;
}  // namespace

std::string OneLine(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

void PrintMessageLine(const std::string& text) {
    // A message may quote a controller or its file server, and a script's
    // output often ends up on a terminal: an escape sequence in a reply is
    // printed by name, never run by that terminal.
    const std::string shown = VisibleControlBytes(OneLine(text));
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
    ++printedLines;
}

unsigned long PrintedMessageLines() { return printedLines; }

int ConsoleMessageBackend::Show(const MessageRequest& request) {
    PrintMessageLine(request.text);
    return IDOK;
}

int RecordingMessageBackend::Show(const MessageRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return defaultAnswer_;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> RecordingMessageBackend::Texts() const {
    std::vector<std::string> out;
    for (const auto& r : requests_) out.push_back(r.text);
    return out;
}

void SetMessageBackend(MessageBackend* backend) { Installed() = backend; }

MessageBackend* GetMessageBackend() { return Installed(); }

namespace {
int Dispatch(const MessageRequest& request) {
    // A scripted run never stops at a box, plain or not: nobody is there to
    // close it.
    if (ConsoleMode) return ConsoleBackend().Show(request);
    MessageBackend* backend = Installed();
    return backend ? backend->Show(request) : ConsoleBackend().Show(request);
}
}  // namespace

int ShowMessage(const std::string& text, unsigned type, unsigned helpId) {
    return Dispatch(MessageRequest{text, {}, type, helpId, false});
}

int ShowMessageId(int stringId, unsigned type, unsigned helpId) {
    return ShowMessage(LoadStringId(stringId), type, helpId);
}

int ShowPlainMessage(const std::string& text, const std::string& caption, unsigned type) {
    return Dispatch(MessageRequest{text, caption, type, 0, true});
}


}  // namespace ferrolyn
