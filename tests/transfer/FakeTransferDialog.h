/*
 * Plays the transfer dialog for the workers, recording each call into public fields that tests
 * read afterwards. Tests steer a run by setting cancel, answer and reportSlot before it starts.
 * They can also react mid-run through onPump and onMessage, which run inside PumpMessages and
 * Message. OpenPulled snapshots how many messages and which status existed at that moment, so a
 * test can check what came before the open.
 */
#pragma once
// The dialog as the transfer workers see it, recording what they did to it.
#include <functional>
#include <string>
#include <vector>

#include "transfer/TransferContext.h"

namespace ferrolyn::test {

class FakeTransferDialog : public ITransferDialog {
public:
    void SetStatus(const std::string& text) override {
        // A status equal to the last one is kept once: "A", "A", "B" records A and B.
        if (statuses.empty() || statuses.back() != text) statuses.push_back(text);
    }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void PumpMessages() override {
        ++pumps;
        // The hook runs after the count is raised, so it can act on the number of pumps so far,
        // this one included.
        if (onPump) onPump();
    }
    bool CancelRequested() const override { return cancel; }
    void SetCancellable(bool c) override { cancellable = c; }
    void EnableControls(bool enable) override { controlsEnabled = enable; }
    void EnableStart(bool enable) override { startEnabled = enable; }
    void SetPath(const std::string& p) override { path = p; }
    int Message(const std::string& text, unsigned type) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
        // A non-zero answer is returned as set. Otherwise the low four bits of type decide:
        // MB_YESNO gives IDYES, anything else IDOK. The hook has already run by then, after the
        // text was recorded.
        return answer ? answer : (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }

    int ChooseReportSlot() override { return reportSlot; }
    void OpenPulled(TransferKind, const std::string& p) override {
        opened.push_back(p);
        messagesBeforeOpen = messages.size();
        statusAtOpen = statuses.empty() ? std::string() : statuses.back();
    }

    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<int> progress;
    int pumps = 0;
    bool cancel = false;
    bool cancellable = false;
    bool controlsEnabled = true;
    bool startEnabled = true;
    // Any SetPath call, even with an empty path, replaces this default, so a test can tell whether
    // one happened.
    std::string path = "unchanged";
    int answer = 0;
    // Returned as is by ChooseReportSlot.
    int reportSlot = -1;
    std::vector<std::string> opened;
    size_t messagesBeforeOpen = 0;
    std::string statusAtOpen;
    std::function<void()> onPump;
    std::function<void(const std::string&)> onMessage;
};

}  // namespace ferrolyn::test
