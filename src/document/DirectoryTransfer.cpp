#include "document/DirectoryTransfer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "document/ConfigDocument.h"
#include "link/ComStream.h"
#include "link/ReplyText.h"
#include "model/Dictionary.h"
#include "model/Param.h"
#include "model/ParamCommand.h"
#include "model/ValueRules.h"
#include "platform/ControlBytes.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(n));
    return out;
}

bool ValidAddress(int address) { return address >= 1 && address <= 99; }

// A directory with one subdirectory per row transfers each subdirectory at
// its own row; the directory's row is given back afterwards, since it names
// the bay or the row the views show.
class RowScope {
public:
    RowScope(CDirectory& directory, const CSubdirectory& subdirectory)
        : directory_(directory), saved_(directory.GetCurrentRow()) {
        if (directory.HasRowSubdirectories()) directory.SetCurrentRow(subdirectory.GetIndex());
    }
    ~RowScope() { directory_.SetCurrentRow(saved_); }
    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;

private:
    CDirectory& directory_;
    int saved_;
};

// The controller address of the values of directory d in slot n.
int AddressFor(ConfigDocument& doc, const CDirectory& d, int n) {
    const std::string& table = d.TableName();
    if (table == "arm_config") return doc.ArmAddress(d.GetCurrentRow(), -1);
    if (table == "meter_config" || table == "product_config") return doc.ArmAddress(n / 6, -1);
    return doc.StationAddress(-1);
}

bool IsCancelled(IProgress* progress) { return progress && progress->IsCancelled(); }

// Steps the bar and lets pending events run; false when the user cancelled.
bool Step(IProgress* progress) {
    if (!progress) return true;
    progress->StepIt();
    progress->PumpMessages();
    return !progress->IsCancelled();
}

std::string RefusalSuffix(TransferHost& host, int status) {
    if (status != kCommRejected) return {};
    return " : " + ReplyTextFor(host.LastErrorNumber());
}

// A read that failed says why: the controller's refusal, or what became of
// the exchange (a time-out, a bad frame), so the log tells a silent
// controller from a refusing one.
std::string ReadFailureSuffix(TransferHost& host, int status) {
    if (status == kCommRejected || status <= 0) return RefusalSuffix(host, status);
    return " : " + GetCommErrorText(status);
}

// A transfer that has lost its link stops at once: one line, the document
// offline, instead of a time-out for every value left.
bool StopIfLinkLost(TransferHost& host, int status, const CDirectory& d, const CParam& p, const std::string& command) {
    if (status != kCommDropped && host.LinkUp()) return false;
    host.LogError(Format("Connection lost at %s %s (%s) : %s", d.DisplayName().c_str(), p.GetDisplayName().c_str(),
                         command.c_str(), GetCommErrorText(status > 0 ? status : kCommDropped).c_str()));
    host.LinkLost();
    return true;
}

constexpr const char* kNoValueText = "the reply holds no value";

// Only a text may be empty; the controller ends a reply without a value
// after the column's name, so for a number, an enumeration, a bit mask or
// an address an empty reply is no value at all.
bool HoldsNoValue(const CParam& p, std::string_view value) { return value.empty() && p.GetDataType() != kTypeText; }

// The text from the reply's fourth character on: after the echoed command word.
std::string_view ReplyBody(const std::string& reply) {
    return reply.size() > 3 ? std::string_view(reply).substr(3) : std::string_view();
}

// Word `index` (from 0) of a text split at blanks; with `rest`, everything
// from that word on. Empty when the text has fewer words.
std::string_view WordAt(std::string_view text, int index, bool rest) {
    size_t pos = 0;
    int k = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        if (k == index) {
            if (!rest) return text.substr(pos, end - pos);
            std::string_view tail = text.substr(pos);
            while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
            return tail;
        }
        ++k;
        pos = end;
    }
    return {};
}

// A text value as the controller sent it: everything after the echoed
// words and the one blank that separates the value from them, its own
// leading and trailing blanks included (a centred header keeps its
// margin, and the next push sends it back unchanged).
std::string_view TextAfter(std::string_view text, int words) {
    size_t pos = 0;
    for (int k = 0; k < words; ++k) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        while (pos < text.size() && text[pos] != ' ') ++pos;
    }
    if (pos < text.size()) ++pos;  // the separator
    return text.substr(std::min(pos, text.size()));
}

// The value of a read's reply: a text whole, anything else its first word.
std::string PulledValue(std::string_view body, int words, const CParam& p) {
    return std::string(p.GetDataType() == kTypeText ? TextAfter(body, words) : WordAt(body, words, true));
}

// On a short bar (a selection) a recipe-injector subdirectory stands for
// the rest of its recipe's 44 injector rows.
bool IsRecipeInjRepeat(ConfigDocument& doc, const CDirectory& d, IProgress* progress) {
    return &d == doc.GetRecipeInjDirectory() && progress && progress->GetUpper() <= 40;
}

// The end of that walk: 44 rows on, but never into the next recipe's rows.
int RecipeInjEnd(int row) { return std::min(row + 44, (row / 44 + 1) * 44); }

// The walk of every push and pull: the subdirectory's parameters at its row,
// with that row's controller address set, and on a recipe-injector repeat
// the same parameters at each row after it. visit(d, p, n, address) returns
// false to end the walk: 0 then, else 1.
template <typename Visit>
int WalkParams(TransferHost& host, CSubdirectory& s, IProgress* progress, Visit visit) {
    CDirectory* dp = s.Parent();
    if (!dp) return 1;
    CDirectory& d = *dp;
    ConfigDocument& doc = host.Document();
    RowScope scope(d, s);
    int n = d.GetCurrentRow();
    const int address = AddressFor(doc, d, n);
    host.SetAddress(address);
    const bool repeat = IsRecipeInjRepeat(doc, d, progress);
    const int lastRow = RecipeInjEnd(d.GetCurrentRow());
    do {
        for (CParam& p : s.Params())
            if (!visit(d, &p, n, address)) return 0;
    } while (repeat && ++n < lastRow);
    return 1;
}

// Columns the previous generation has no program code for.
constexpr std::string_view kProgramCodeSkips[] = {
    "pulse_in_tag",         "pul_out_tag",           "dig_in_tag", "dig_out_tag",        "analog_io_tag",   "inj_tag",
    "user_alarm_config_id", "serial_port_config_id", "inj_no",     "injector_config_id", "inj_fc_config_id"};

bool SkippedByProgramCodes(const std::string& column) {
    for (auto name : kProgramCodeSkips)
        if (column == name) return true;
    return false;
}

enum class CodeExchange { kAnswered, kPassed, kStop };

// Sends a program-code command until the controller answers it, refuses it
// or the user lets it go. A refusal is logged as refusedLine() followed by
// the controller's text; any other failure asks Abort, Retry or Ignore, with
// the command on the bar first when pushing. kStop: the transfer ends.
template <typename RefusedLine>
CodeExchange ExchangeProgramCode(TransferHost& host, const CDirectory& d, const CParam& p, const std::string& command,
                                 std::string& reply, IProgress* progress, bool pushing, RefusedLine refusedLine) {
    for (;;) {
        if (IsCancelled(progress)) return CodeExchange::kStop;
        const int status = host.Exchange(command, reply);
        if (status == 0) return CodeExchange::kAnswered;
        if (status == TransferHost::kNotSent) {
            host.ReportError(Format("Error in transmission of %s", p.GetDisplayName().c_str()), MB_OKCANCEL);
            if (!host.LinkUp()) host.LinkLost();
            return CodeExchange::kStop;
        }
        if (StopIfLinkLost(host, status, d, p, command)) return CodeExchange::kStop;
        if (status == kCommRejected) {
            host.LogError(refusedLine() + " : " + ReplyTextFor(host.LastErrorNumber()));
            return CodeExchange::kPassed;
        }
        if (pushing && progress)
            progress->SetText(Format("Downloading %s...\n    %s", d.DisplayName().c_str(), command.c_str()));
        const int answer = host.ReportError({}, MB_ABORTRETRYIGNORE);
        if (answer == IDABORT) return CodeExchange::kStop;
        if (answer != IDRETRY) return CodeExchange::kPassed;
    }
}

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

}  // namespace

// The one place that names a column on the wire. A column that a screen
// shows from another table (feature_config, security_config) goes under its
// own table for DC, DV, XW, XR and the online edit alike, so a value and
// its level always reach the same row on the controller.
std::pair<std::string_view, std::string_view> CommandNames(const Dictionary* dictionary, const CDirectory& directory,
                                                           const CParam& param) {
    if (dictionary) {
        const auto& names = dictionary->ColumnNameMap();
        auto it = names.find(MakeColumnKey(param.GetTableId(), param.GetColumnNumber()));
        if (it != names.end()) {
            const std::string_view path = it->second;
            const size_t mark = path.find("%%");
            // Only when the key names this very column: a file numbered
            // otherwise than the dictionary falls back to its directory.
            if (mark != std::string_view::npos && path.substr(mark + 2) == param.ColumnName())
                return {path.substr(0, path.find('%')), path.substr(mark + 2)};
        }
    }
    return {directory.TableName(), param.ColumnName()};
}

int DownloadDataValues(TransferHost& host, CSubdirectory& s, IProgress* progress) {
    const Dictionary* dictionary = host.GetDictionary();

    // `command` is the last command sent, which the progress text shows.
    std::string command, valueCommand, reply, value, text;
    return WalkParams(host, s, progress, [&](CDirectory& d, CParam* p, int n, int address) {
        if (p->IsReadOnly() || !ValidAddress(address)) {
            return Step(progress);
        }
        const auto [table, column] = CommandNames(dictionary, d, *p);
        const int level = p->GetSecurityLevel();

        value = p->FormatValue(n);
        const bool sendValue = !value.empty() && level <= 4;
        if (sendValue) StripTrailingChar(value, ' ');
        const int built = BuildCommand(valueCommand, kCmdWriteValue, table, column, n, value);
        if (built == kValueNotSendable) {
            host.LogError(Format("Unable to Program %s %s : the value holds a control character",
                                 d.DisplayName().c_str(), p->GetDisplayName().c_str()));
            return Step(progress);
        }
        if (built < 0) {
            host.LogError(Format("Unable to format command for %s %s", d.DisplayName().c_str(),
                                 p->GetDisplayName().c_str()));
            return Step(progress);
        }

        if (level + 1 >= 1 && level + 1 <= 5 && n == 0) {
            BuildCommand(command, kCmdWriteLevel, table, column, n, std::to_string(level + 1));
            if (IsCancelled(progress)) return false;
            const int status = host.Exchange(command, reply);
            if (status != 0) {
                if (StopIfLinkLost(host, status, d, *p, command)) return false;
                host.LogError(Format("Could Not Set Security Level for %s %s (%s)%s", d.GetTitle().c_str(),
                                     p->GetDisplayName().c_str(), command.c_str(),
                                     RefusalSuffix(host, status).c_str()));
            }
        }

        if (sendValue) {
            command = valueCommand;
            if (IsCancelled(progress)) return false;
            const int status = host.Exchange(command, reply);
            if (status != 0) {
                if (StopIfLinkLost(host, status, d, *p, command)) return false;
                host.LogError(Format("Unable to Program %s %s to %s (%s)%s", d.DisplayName().c_str(),
                                     p->GetDisplayName().c_str(), value.c_str(), command.c_str(),
                                     RefusalSuffix(host, status).c_str()));
            }
        }

        if (progress) {
            text.assign("Downloading ").append(d.DisplayName()).append("...\n    ").append(command);
            progress->SetText(text);
            if (!Step(progress)) return false;
        }
        return true;
    });
}

int DownloadProgramCodes(TransferHost& host, CSubdirectory& s, IProgress* progress) {
    std::string command, reply;
    return WalkParams(host, s, progress, [&](CDirectory& d, CParam* p, int n, int) {
        const std::string value = p->FormatValue(n);
        if (!value.empty() && !p->IsReadOnly()) {
            if (SkippedByProgramCodes(p->ColumnName())) return true;
            const ProgramCodeLookup lookup = CSubdirectory::LookupProgramCode(d.TableName(), p->ColumnName(), n);
            if (!lookup.Found()) {
                ShowMessage(lookup.error, MB_OK, 0);
                return false;
            }
            if (HasControlByte(value)) {
                host.LogError(Format("Unable to Program %s %s : the value holds a control character",
                                     d.DisplayName().c_str(), p->GetDisplayName().c_str()));
                return Step(progress);
            }
            command = Format("PC %s %03d %s", lookup.directoryCode.c_str(), lookup.code, value.c_str());
            const CodeExchange result = ExchangeProgramCode(host, d, *p, command, reply, progress, true, [&] {
                return Format("Unable to Program %s %s to %s", d.DisplayName().c_str(),
                              p->GetDisplayName().c_str(), value.c_str());
            });
            if (result == CodeExchange::kStop) return false;
        }
        if (progress) {
            progress->SetText(Format("Downloading %s...\n    %s", d.DisplayName().c_str(), command.c_str()));
            if (!Step(progress)) return false;
        }
        return true;
    });
}

namespace {

// Whether a pulled value goes into the document. A number beyond the
// parameter's limits is what the controller holds, so it is kept, with a
// line that says so: refusing it would let the next push write the older
// value over the controller's. Anything else no edit dialog would take stays
// out, with `refused` and the reason.
template <typename Refused>
bool TakePulledValue(TransferHost& host, const CDirectory& d, const CParam& p, const std::string& value,
                     Refused refused) {
    const ValueCheck check = CheckParamValue(p, value);
    if (check.ok) return true;
    if (check.outsideLimits) {
        host.LogError(Format("Value out of range for %s %s: %s (limits %s to %s)", d.DisplayName().c_str(),
                             p.GetDisplayName().c_str(), value.c_str(), FormatLimit(p.GetMinimum()).c_str(),
                             FormatLimit(p.GetMaximum()).c_str()));
        return true;
    }
    host.LogError(refused() + check.message);
    return false;
}

// Every copy of the column takes the level; a hidden one is read only, and a
// column that was hidden becomes writable unless it is read only for itself.
void ApplyPulledLevel(ConfigDocument& document, unsigned id, int level) {
    for (const auto& d : document.Directories()) {
        for (int i = 0; i < d->GetSubdirectoryCount(); ++i) {
            const CSubdirectory* s = d->GetSubdirectory(i);
            for (CParam& param : s->Params()) {
                CParam* p = &param;
                if (p->GetId() != id) continue;
                const bool wasHidden = p->GetSecurityLevel() == 5;
                p->SetSecurityLevel(level);
                const std::string& column = p->ColumnName();
                if (level == 5) {
                    p->flags |= kParamReadOnly;
                } else if (wasHidden && column != "date_entry" && column != "clock_entry") {
                    p->flags = static_cast<uint16_t>(p->flags & ~kParamReadOnly);
                }
            }
        }
    }
}

}  // namespace

int UploadDataValues(TransferHost& host, CSubdirectory& s, IProgress* progress) {
    ConfigDocument& doc = host.Document();
    const Dictionary* dictionary = host.GetDictionary();
    const bool commLog = host.CommLogOn();

    std::string command, levelCommand, reply, text;
    return WalkParams(host, s, progress, [&](CDirectory& d, CParam* p, int n, int address) {
        const std::string& name = p->ColumnName();
        if (!ValidAddress(address) || (commLog && (name == "date_entry" || name == "clock_entry"))) {
            return Step(progress);
        }
        if (EndsWith(name, "_no")) return true;
        const auto [table, column] = CommandNames(dictionary, d, *p);
        const int words = BuildCommand(command, kCmdReadValue, table, column, n, {});
        if (words < 0) {
            host.LogError(Format("Unable to format command for %s %s", d.DisplayName().c_str(),
                                 p->GetDisplayName().c_str()));
            return true;
        }
        for (;;) {  // Retry reads the parameter again
            if (IsCancelled(progress)) return false;
            int status = host.Exchange(command, reply);
            if (status != 0) {
                if (StopIfLinkLost(host, status, d, *p, command)) return false;
                host.LogError(Format("Unable to read %s %s (%s)%s", d.DisplayName().c_str(),
                                     p->GetDisplayName().c_str(), command.c_str(),
                                     ReadFailureSuffix(host, status).c_str()));
                break;
            }
            const std::string_view body = ReplyBody(reply);
            // A text keeps its spacing: "North  Gate" is the controller's value, not a typo.
            std::string value = PulledValue(body, words, *p);
            // The line repeating the command, trailing blank included, or
            // an empty reply carries no value, nor does an empty value where
            // the type has none: the document keeps its own.
            if (reply == command || reply.empty() || HoldsNoValue(*p, value)) {
                host.LogError(Format("Unable to read %s %s (%s) : %s", d.DisplayName().c_str(),
                                     p->GetDisplayName().c_str(), command.c_str(), kNoValueText));
                break;
            }
            // The refusal's line is made only for a value that is refused.
            if (!TakePulledValue(host, d, *p, value, [&] {
                    return Format("Unable to read %s %s (%s) : ", d.DisplayName().c_str(), p->GetDisplayName().c_str(),
                                  command.c_str());
                }))
                break;
            p->SetValue(std::move(value), n);
            if (progress) {
                text.assign("Reading ").append(d.DisplayName()).append("...\n    Command: ").append(command);
                text.append("\n    Response: DV ").append(body);
                progress->SetText(text);
                if (!Step(progress)) return false;
            }

            BuildCommand(levelCommand, kCmdReadLevel, table, column, n, {});
            if (IsCancelled(progress)) return false;
            status = host.Exchange(levelCommand, reply);
            if (status == TransferHost::kNotSent) {
                if (!host.LinkUp()) StopIfLinkLost(host, status, d, *p, levelCommand);
                return false;
            }
            if (status != 0) {
                if (StopIfLinkLost(host, status, d, *p, levelCommand)) return false;
                int answer = IDIGNORE;
                if (status != kCommRejected) answer = host.ReportError({}, MB_ABORTRETRYIGNORE);
                if (answer == IDABORT) return false;
                if (answer == IDRETRY) continue;
                const std::string why = status == kCommRejected ? ReplyTextFor(host.LastErrorNumber())
                                                                : GetCommErrorText(status);
                host.LogError(Format("Could Not Get Security Level for %s %s: %s", d.GetTitle().c_str(),
                                     p->GetDisplayName().c_str(), why.c_str()));
                break;
            }
            // '6' is the hidden level: it must come back read only, or the
            // next push would write a visible level over it.
            const std::string_view word = WordAt(ReplyBody(reply), words, false);
            if (!word.empty() && word[0] >= '1' && word[0] <= '6') {
                const int level = word[0] - '1';
                if (level != p->GetSecurityLevel()) ApplyPulledLevel(doc, p->GetId(), level);
            } else if (!word.empty()) {
                host.LogError(Format("Could Not Get Security Level for %s %s: %.*s", d.GetTitle().c_str(),
                                     p->GetDisplayName().c_str(), static_cast<int>(word.size()), word.data()));
            }
            break;
        }
        return true;
    });
}

int UploadProgramCodes(TransferHost& host, CSubdirectory& s, IProgress* progress) {
    std::string command, reply;
    return WalkParams(host, s, progress, [&](CDirectory& d, CParam* p, int n, int) {
        const ProgramCodeLookup lookup = CSubdirectory::LookupProgramCode(d.TableName(), p->ColumnName(), n);
        if (!lookup.Found()) {
            ShowMessage(lookup.error, MB_OK, 0);
            return false;
        }
        command = Format("PV %s %03d %s", lookup.directoryCode.c_str(), lookup.code, p->FormatValue(n).c_str());
        const CodeExchange result = ExchangeProgramCode(host, d, *p, command, reply, progress, false, [&] {
            return Format("Unable to read %s %s ", d.DisplayName().c_str(), p->GetDisplayName().c_str());
        });
        if (result == CodeExchange::kStop) return false;
        const bool answered = result == CodeExchange::kAnswered;
        // A refused or unanswered read keeps the value the document holds.
        std::string_view body;
        if (answered) {
            body = ReplyBody(reply);
            const std::string value = PulledValue(body, 2, *p);
            const auto refused = [&] {
                return Format("Unable to read %s %s  : ", d.DisplayName().c_str(), p->GetDisplayName().c_str());
            };
            if (reply.empty() || HoldsNoValue(*p, value))
                host.LogError(refused() + kNoValueText);
            else if (TakePulledValue(host, d, *p, value, refused))
                p->SetValue(value, n);
        }
        if (progress) {
            progress->SetText(Format("Reading %s...\n    Command: %s\n    Response: PV %.*s",
                                     d.DisplayName().c_str(), command.c_str(), static_cast<int>(body.size()),
                                     body.data()));
            if (!Step(progress)) return false;
        }
        return true;
    });
}

int PullSubdirectory(TransferHost& host, CSubdirectory& s, IProgress* progress) {
    switch (host.Document().GetControllerModel()) {
    case kControllerModelPrevious: return UploadProgramCodes(host, s, progress);
    case kControllerModelCurrent: return UploadDataValues(host, s, progress);
    default: return 0;
    }
}

namespace {

// A bay directory stands for one bay: its own row. Both bay directories
// share the table's rows, so the other bay's copy is left alone.
bool TransfersSubdirectory(const CDirectory& d, const CSubdirectory& s) {
    return d.TableName() != "bay_config" || s.GetIndex() == d.GetCurrentRow();
}

template <typename Loop>
int ForEachSubdirectory(CDirectory& d, IProgress* progress, Loop loop) {
    for (int i = 0; i < d.GetSubdirectoryCount(); ++i) {
        CSubdirectory* s = d.GetSubdirectory(i);
        if (!s) continue;
        if (!TransfersSubdirectory(d, *s)) {
            // The bar still covers every parameter of the document.
            if (progress) progress->OffsetPos(s->GetParamCount());
            continue;
        }
        if (loop(*s) == 0) return 0;
    }
    return 1;
}

}  // namespace

int PushDirectory(TransferHost& host, CDirectory& d, IProgress* progress) {
    return ForEachSubdirectory(d, progress, [&](CSubdirectory& s) { return DownloadDataValues(host, s, progress); });
}

int PullDirectory(TransferHost& host, CDirectory& d, IProgress* progress) {
    return ForEachSubdirectory(d, progress, [&](CSubdirectory& s) { return UploadDataValues(host, s, progress); });
}

}  // namespace ferrolyn
