#include "online/CMacro.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "online/ShellCommand.h"
#include "platform/ControlBytes.h"
#include "platform/Cp1252.h"
#include "platform/FileBytes.h"
#include "platform/OwnLogFile.h"
#include "platform/Utf16.h"

namespace ferrolyn {

const char* const MacroErrorTexts[] = {
    "No error",
    "Out of memory",
    "Command argument out of range",
    "Cannot perform operation while macro running",
    "Cannot perform operation while recording",
    "File not found",
    "Unable to create file",
    "Label not defined",
    "End of file",
    "LAST ERROR",
};

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string TrimLeft(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

std::string From(const std::string& text, size_t pos) { return pos < text.size() ? text.substr(pos) : std::string(); }

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t more = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// UTF-16 after its byte-order mark, as UTF-8; false when the units do not
// make text (an odd byte left over, a surrogate without its pair).
bool Utf16FileToUtf8(std::string_view bytes, bool bigEndian, std::string& text) {
    if (bytes.size() % 2 != 0) return false;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t k = 0; k < units.size(); ++k) {
        const auto hi = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 1 : 0)]);
        units[k] = static_cast<char16_t>(hi << 8 | lo);
    }
    for (size_t k = 0; k < units.size(); ++k) {
        const char16_t u = units[k];
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (k + 1 >= units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return false;
            ++k;
        }
    }
    text = Utf16ToUtf8(units);
    return true;
}

// Drops a UTF-8 byte-order mark at the start of any line: marked files
// joined into one keep each file's mark there.
void DropLineMarks(std::string& text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    for (size_t at = 0; at < text.size();) {
        while (text.compare(at, kMark.size(), kMark) == 0) text.erase(at, kMark.size());
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
}

// The file's text as UTF-8, by its byte-order mark when it has one: editors
// write one for UTF-8 and UTF-16, and its bytes must never reach the
// controller as part of a line. Without a mark the text is UTF-8 when
// it reads as such, else Windows-1252. False for a mark of another encoding
// (UTF-32) and for UTF-16 that does not make text.
bool MacroFileText(std::string bytes, std::string& text) {
    auto marked = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    if (marked(std::string_view("\xFF\xFE\0\0", 4)) || marked(std::string_view("\0\0\xFE\xFF", 4))) return false;
    if (marked("\xFF\xFE") || marked("\xFE\xFF")) {
        if (!Utf16FileToUtf8(std::string_view(bytes).substr(2), marked("\xFE\xFF"), text)) return false;
        DropLineMarks(text);
    } else {
        DropLineMarks(bytes);
        text = IsUtf8(bytes) ? std::move(bytes) : Cp1252ToUtf8(bytes);
    }
    return true;
}

// A label's name, or a jump's: blanks at its end (and before a label's
// colon) are what editors leave, never part of the name. Nor are blanks
// before it: a label line has none, so a jump's would never find it.
std::string LabelName(std::string_view text) {
    auto trimRight = [](std::string_view t) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
        return t;
    };
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    text = trimRight(text);
    if (!text.empty() && text.back() == ':') text = trimRight(text.substr(0, text.size() - 1));
    return std::string(text);
}

}  // namespace

int RunThroughShell(const std::string& commandLine) {
    ShellCommand command;
    return command.Start(commandLine) ? command.Wait() : -1;
}

// --- the macro log -----------------------------------------------------------

std::string MacroLogStartLine(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[128];
    size_t n = 0;
    if (locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr)) {
        n = ::strftime_l(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &local, c);
        ::freelocale(c);
    }
    return "Log started " + std::string(text, n) + "\r\n";
}

bool MacroLog::Open(const std::string& path) {
    Close();
    refusal_.clear();
    if (path.empty()) return false;
    // Close-on-exec: a SHELL line's command never holds the log open.
    LogOpen why = LogOpen::kOk;
    const int fd = OpenOwnLogFile(path, false, why);
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
    if (!file_) {
        if (fd >= 0) ::close(fd);
        refusal_ = LogRefusalText(path, why);
        return false;
    }
    Write(MacroLogStartLine(std::time(nullptr)));
    return true;
}

void MacroLog::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void MacroLog::Write(const std::string& bytes) {
    if (!file_) return;
    const std::string shown = VisibleControlBytes(bytes);
    std::fwrite(shown.data(), 1, shown.size(), file_);
    // A log is read while the program still runs (or after it is killed).
    std::fflush(file_);
}

MacroLog& MacroLogFile() {
    static MacroLog log;
    return log;
}

// --- the macro ---------------------------------------------------------------

CMacro::CMacro(const std::string& path, CMacro* parent, ShellRunner shell)
    : parent_(parent), shell_(shell ? std::move(shell) : ShellRunner(RunThroughShell)), name_(path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string found;
    // ".MAC" is tried when the file name has no full stop, whatever its folders' names hold.
    if (fs::is_regular_file(path, ec)) {
        found = path;
    } else if (fs::path(path).filename().string().find('.') == std::string::npos) {
        for (const char* ext : {".MAC", ".mac"}) {
            if (fs::is_regular_file(path + ext, ec)) {
                found = path + ext;
                break;
            }
        }
    }
    if (found.empty() || !Load(found)) {
        error_ = kMacroFileNotFound;
        return;
    }
    state_ = kMacroLoaded;
    Start();
}

bool CMacro::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    switch (ReadFileBytes(path, kMaxMacroBytes, bytes)) {
    case FileRead::kOk:
        break;
    case FileRead::kTooLarge:
        loadError_ = "File larger than " + std::to_string(kMaxMacroBytes >> 20) + " MB; a macro is smaller";
        return false;
    default:
        return false;
    }
    std::string text;
    if (!MacroFileText(std::string(bytes.begin(), bytes.end()), text)) {
        loadError_ = "The file's text encoding is not understood; save the macro as UTF-8 or UTF-16 text";
        return false;
    }
    bytes = {};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(TrimLeft(line));
    }
    return true;
}

bool CMacro::Start() {
    switch (state_) {
    case kMacroLoaded:
    case kMacroRunningState:
        state_ = kMacroRunningState;
        error_ = kMacroNoError;
        return true;
    case kMacroRecordingState:
        error_ = kMacroRecording;
        return false;
    case kMacroEnded:
        error_ = kMacroEndOfFile;
        return false;
    default:
        error_ = kMacroFileNotFound;
        return false;
    }
}

std::string CMacro::GetErrorText() const {
    if (!loadError_.empty()) return loadError_;
    return error_ >= 0 && error_ < kMacroErrorCount ? MacroErrorTexts[error_] : MacroErrorTexts[kMacroErrorCount - 1];
}

std::string CMacro::GetNextLine() {
    for (;;) {
        if (next_ >= lines_.size()) {
            error_ = kMacroEndOfFile;
            state_ = kMacroEnded;
            return {};
        }
        std::string line = lines_[next_++];
        const int handled = ExecuteBuiltin(line);
        if (handled == 1) {
            if (pauseDue_ && pauseDue_()) return {};
            continue;
        }
        if (handled < 0) {
            failed_ = unreported_ = true;
            return {};
        }
        return line;
    }
}

int CMacro::ExecuteBuiltin(const std::string& line) {
    if (line.empty() || line.rfind("//", 0) == 0) return 1;
    if (StartsWithNoCase(line, "GOTO")) {
        const int at = FindLabel(From(line, 5) + ":");
        if (at < 0) {
            error_ = kMacroLabelNotDefined;
            state_ = kMacroEnded;
            return -1;
        }
        next_ = static_cast<size_t>(at);
        return 1;
    }
    if (StartsWithNoCase(line, "LOG")) {
        if (!LoggingOn()) {
            if (OpenLog(From(line, 3)) > 0) return 1;
            error_ = kMacroCannotCreate;
            return -1;
        }
        CloseLog();
        return 1;
    }
    if (StartsWithNoCase(line, "SHELL")) {
        if (LoggingOn()) MacroLogFile().Write(Utf8ToCp1252(line) + "\r\n");
        shell_(From(line, 6));
        return 1;
    }
    if (EqualsNoCase(line, "IF") || EqualsNoCase(line, "LET") || EqualsNoCase(line, "ENDIF")) return 1;
    // Stored macros rely on this: any line with a colon is a label.
    if (line.find(':') != std::string::npos) return 1;
    return 0;
}

int CMacro::FindLabel(const std::string& label) const {
    const size_t count = lines_.size();
    const size_t start = std::min(next_, count);
    // A label line ends in its colon; a line like "Start: " is still the label "Start".
    const std::string name = LabelName(label);
    auto matches = [&](size_t i) {
        if (i + 1 >= count) return false;
        const size_t colon = lines_[i].find_last_not_of(" \t\v\f");
        return colon != std::string::npos && lines_[i][colon] == ':' && EqualsNoCase(LabelName(lines_[i]), name);
    };
    for (size_t i = start; i < count; ++i)
        if (matches(i)) return static_cast<int>(i + 1);
    for (size_t i = 0; i < start; ++i)
        if (matches(i)) return static_cast<int>(i + 1);
    return -1;
}

int CMacro::OpenLog(const std::string& name) {
    // An empty name is refused by the open too, so no earlier refusal is reported for it.
    return MacroLogFile().Open(TrimLeft(name)) ? 1 : -1;
}

void CMacro::CloseLog() { MacroLogFile().Close(); }

}  // namespace ferrolyn
