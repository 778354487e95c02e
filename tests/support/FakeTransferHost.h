#pragma once
// A transfer host that records every command with its address and answers
// from a script, over a document built from the template.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/TransferAll.h"
#include "link/ComStream.h"
#include "model/Param.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn::test {

struct SentCommand {
    int address;
    std::string command;
    bool operator==(const SentCommand& o) const { return address == o.address && command == o.command; }
};
inline std::ostream& operator<<(std::ostream& out, const SentCommand& c) {
    return out << "@" << c.address << " " << c.command;
}

struct FakeAnswer {
    int status = 0;         // 0, 8, 7, 10 or TransferHost::kNotSent
    std::string reply;      // status 0
    int errorNumber = 0;    // status 8
};

class FakeTransferHost : public TransferAllHost {
public:
    explicit FakeTransferHost(ConfigDocument& doc, const Dictionary* dictionary = &TemplateDictionary())
        : doc_(doc), dictionary_(dictionary) {}

    // Unset: "OK" for writes, the command echoed with "7" for reads.
    std::function<FakeAnswer(int address, const std::string& command)> answer;
    std::vector<SentCommand> sent;
    std::vector<std::string> logLines;
    std::vector<std::string> reported;  // contexts of ReportError
    std::vector<int> reportAnswers;     // answers of ReportError, in order (then IDOK)
    bool linkUp = true;
    int linkLost = 0;
    bool commLog = false;
    bool onlineCheckPasses = true;
    std::vector<bool> onlineChecks;
    int logouts = 0, connects = 0, viewUpdates = 0, clears = 0, questions = 0;
    int logoutResult = 1;
    // Results of the next logouts, in order (then logoutResult).
    std::vector<int> logoutResults;
    bool ensureOnline = true, confirm = false;
    int yesNo = IDYES;
    RecordingProgress* lastProgress = nullptr;
    std::vector<std::unique_ptr<RecordingProgress>> progresses;
    std::function<void(RecordingProgress&)> onProgress;

    ConfigDocument& Document() override { return doc_; }
    const Dictionary* GetDictionary() override { return dictionary_; }
    void SetAddress(int address) override { address_ = address; }
    int Exchange(std::string_view command, std::string& reply) override {
        sent.push_back({address_, std::string(command)});
        FakeAnswer a = answer ? answer(address_, std::string(command)) : Default(std::string(command));
        if (a.status == 0) reply = a.reply;
        errorNumber_ = a.errorNumber;
        return a.status;
    }
    int LastErrorNumber() override { return errorNumber_; }
    bool LinkUp() override { return linkUp; }
    void LinkLost() override {
        ++linkLost;
        doc_.LinkState(kLinkOffline);
    }
    int ReportError(std::string_view context, unsigned) override {
        reported.emplace_back(context);
        if (reportAnswers.empty()) return IDOK;
        int a = reportAnswers.front();
        reportAnswers.erase(reportAnswers.begin());
        return a;
    }
    void LogError(const std::string& line) override { logLines.push_back(line); }
    bool CommLogOn() override { return commLog; }

    std::string Title() override { return "site.tw4"; }
    bool RunOnlineCheck(bool full) override {
        onlineChecks.push_back(full);
        return onlineCheckPasses;
    }
    std::unique_ptr<IProgress> CreateProgress(const std::string& caption) override {
        // Kept by the host so that tests read it after the operation.
        progresses.push_back(std::make_unique<RecordingProgress>());
        RecordingProgress& p = *progresses.back();
        p.SetText(caption);
        lastProgress = &p;
        if (onProgress) onProgress(p);
        return std::make_unique<ForwardingProgress>(p);
    }
    void ClearErrorLog() override { ++clears; }
    bool EnsureOnline(bool) override { return ensureOnline; }
    int Connect(bool, bool) override {
        ++connects;
        return 4;
    }
    int Logout() override {
        ++logouts;
        if (logoutResults.empty()) return logoutResult;
        const int result = logoutResults.front();
        logoutResults.erase(logoutResults.begin());
        return result;
    }
    bool ConfirmWrites() override { return confirm; }
    int AskYesNo(const std::string&) override {
        ++questions;
        return yesNo;
    }
    void UpdateAllViews() override { ++viewUpdates; }

    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& c : sent) out.push_back(c.command);
        return out;
    }

    static std::string Trimmed(std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // Reads answer with a value of the column's own type: the one the
    // document held in its first slot when first read (a text may be empty;
    // a number, an enumeration, a bit mask or an address never is).
    FakeAnswer Default(const std::string& command) {
        if (command.rfind("DV ", 0) == 0) return {0, ReadAnswer(command)};
        if (command.rfind("XR ", 0) == 0) return {0, command};  // no level word: the level stays
        // The previous generation answers a read with the words it was sent,
        // the value included.
        if (command.rfind("PV ", 0) == 0) return {0, command};
        return {0, "OK"};
    }
    // The read's words followed by that value.
    std::string ReadAnswer(const std::string& command) {
        std::string reply = Trimmed(command);
        const std::string value = Trimmed(ValueOfColumn(ColumnOf(command)));
        if (!value.empty()) reply.append(" ").append(value);
        return reply;
    }

private:
    // The third word of a command: its column.
    static std::string ColumnOf(const std::string& command) {
        const size_t table = command.find(' ');
        const size_t column = table == std::string::npos ? table : command.find(' ', table + 1);
        if (column == std::string::npos) return {};
        const size_t end = command.find(' ', column + 1);
        return command.substr(column + 1, end == std::string::npos ? end : end - column - 1);
    }
    // Taken from the document at the first read, so that what a test stores
    // later in one parameter is never read back for another.
    std::string ValueOfColumn(const std::string& column) {
        if (columns_.empty()) {
            for (const auto& d : doc_.Directories())
                for (int i = 0; i < d->GetSubdirectoryCount(); ++i)
                    for (const CParam& p : d->GetSubdirectory(i)->Params()) {
                        // Copies of a column that hold no rows of their own read as empty.
                        std::string& value = columns_[p.ColumnName()];
                        if (value.empty()) value = p.FormatValue(0);
                    }
        }
        const auto it = columns_.find(column);
        return it == columns_.end() ? std::string() : it->second;
    }

    std::map<std::string, std::string> columns_;
private:
    ConfigDocument& doc_;
    const Dictionary* dictionary_;
    int address_ = 0;
    int errorNumber_ = 0;
};

// The template as a new document (built once per call).
inline std::unique_ptr<ConfigDocument> TemplateDocument() {
    auto doc = std::make_unique<ConfigDocument>();
    if (!NewConfigDocument(*doc, TestServices())) return nullptr;
    return doc;
}

struct Located {
    CDirectory* directory = nullptr;
    CSubdirectory* subdirectory = nullptr;
    CParam* param = nullptr;
};

// The first directory matching `pick` that holds the column.
inline Located Find(ConfigDocument& doc, const std::function<bool(const CDirectory&)>& pick, const std::string& column) {
    for (const auto& d : doc.Directories()) {
        if (!pick(*d)) continue;
        for (int i = 0; i < d->GetSubdirectoryCount(); ++i) {
            CSubdirectory* s = d->GetSubdirectory(i);
            int k = 0;
            for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
                if (p->ColumnName() == column) return {d.get(), s, p};
        }
    }
    return {};
}

inline std::function<bool(const CDirectory&)> TableRow(const std::string& table, int row) {
    return [=](const CDirectory& d) { return d.TableName() == table && (row < 0 || d.GetCurrentRow() == row); };
}

}  // namespace ferrolyn::test
