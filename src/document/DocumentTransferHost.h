#pragma once
// The transfer host of a configuration document: its tree, its link
// (DocumentLink and the protocol object), its error-log key and the
// program's services. The wx document fills in the few hooks it has a
// window for (title, view refresh, the Yes/No question); the rest works
// display-free, so tests and benchmarks run the same code.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/TransferAll.h"
#include "base/ErrorLog.h"

namespace ferrolyn {

class DocumentLink;
class TarnProtocol;

class DocumentTransferHost : public TransferAllHost {
public:
    // The key names the document's error log (null: the document itself).
    DocumentTransferHost(DocumentLink& link, const Dictionary* dictionary, DocumentKey key = nullptr);

    std::function<std::string()> title;
    std::function<void()> updateAllViews;
    // ConfirmWrites from the general options; unset reads as off.
    std::function<bool()> confirmWrites;
    // Unset: the question goes through ShowMessage.
    std::function<int(const std::string&)> askYesNo;
    // Unset: a RecordingProgress (see MakeProgress).
    std::function<std::unique_ptr<IProgress>(const std::string&)> createProgress;

    ConfigDocument& Document() override;
    const Dictionary* GetDictionary() override { return dictionary_; }
    void SetAddress(int address) override;
    int Exchange(std::string_view command, std::string& reply) override;
    int LastErrorNumber() override;
    bool LinkUp() override;
    void LinkLost() override;
    int ReportError(std::string_view context, unsigned boxType) override;
    void LogError(const std::string& line) override;
    bool CommLogOn() override;
    void BeginRun() override;
    void EndRun() override;
    bool RepliesUnconfirmed() override { return unconfirmed_; }

    std::string Title() override;
    bool RunOnlineCheck(bool fullCheck) override;
    std::unique_ptr<IProgress> CreateProgress(const std::string& caption) override;
    void ClearErrorLog() override;
    bool EnsureOnline(bool quiet) override;
    int Connect(bool quick, bool checkOnline) override;
    int Logout() override;
    bool ConfirmWrites() override;
    int AskYesNo(const std::string& text) override;
    void UpdateAllViews() override;

    // Error-log lines this host has written so far; a caller compares the
    // count before and after a run to learn whether any value failed.
    int ErrorLinesLogged() const { return static_cast<int>(lines_.size()); }
    // The lines themselves, oldest first.
    const std::vector<std::string>& ErrorLines() const { return lines_; }

private:
    TarnProtocol* Protocol();
    // The controller sent frames nobody asked for before the reply to
    // `until` (empty: at the end of the run): the commands since the line
    // was last known in step may have taken other commands' replies.
    void NoteUnasked(std::string_view until);

    DocumentLink& link_;
    const Dictionary* dictionary_;
    DocumentKey key_;
    std::vector<std::string> lines_;
    bool unconfirmed_ = false;
    // The first and the last command since the line was last known in step.
    std::string firstInStep_;
    std::string lastCommand_;
};

}  // namespace ferrolyn
