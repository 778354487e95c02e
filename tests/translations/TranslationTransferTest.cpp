// Pull and push of a translation file as the document hands them to the
// transfer runner, and when the commands are offered.
#include <gtest/gtest.h>

#include "document/AuxTransfer.h"
#include "shell/Messages.h"

namespace ferrolyn {
namespace {

// Records each request instead of transferring, so the test can read what AuxPull and AuxPush
// built.
class RecordingRunner : public ITransferRunner {
public:
    void RunTransfer(const TransferRequest& request) override { requests.push_back(request); }
    std::vector<TransferRequest> requests;
};

// online answers IsOnline, reachable is what EnsureOnline returns, and ensured counts the
// EnsureOnline calls.
class FakeConfig : public IAuxLinkDocument {
public:
    bool online = true;
    bool reachable = true;
    int ensured = 0;
    ConfigSession* session = nullptr;
    std::string Title() const override { return "site.tw4"; }
    // The comma operator counts the call, then yields reachable.
    bool EnsureOnline(bool) override { return ++ensured, reachable; }
    bool IsOnline() const override { return online; }
    std::string GetIPAddressText() const override { return "127.0.0.61"; }
    ConfigSession* Session() override { return session; }
};

TEST(TranslationTransferTest, RequestsThatReachTheRunner) {
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    RecordingRunner runner;
    FakeConfig config;
    // Only compared, never followed: stands for the chosen document's session.
    alignas(8) static char sessionMark;
    config.session = reinterpret_cast<ConfigSession*>(&sessionMark);
    AuxTransfer transfer;
    transfer.runner = &runner;
    transfer.selectConfigDocument = [&]() -> IAuxLinkDocument* { return &config; };
    const AuxFile saved{9, "/data/x.tw4lang", false, true};

    EXPECT_TRUE(AuxPull(transfer, saved));
    EXPECT_TRUE(AuxPush(transfer, saved));
    ASSERT_EQ(runner.requests.size(), 2u);
    // A pull carries direction 1, the controller address, no local path and no session. The push
    // below carries direction 0, the saved path and the chosen document's session.
    const TransferRequest& pull = runner.requests[0];
    EXPECT_EQ(pull.kind, 9);
    EXPECT_EQ(pull.direction, 1);
    EXPECT_EQ(pull.controllerAddress, "127.0.0.61");
    EXPECT_EQ(pull.localPath, "");
    EXPECT_FALSE(pull.doNotOpen);
    EXPECT_EQ(pull.session, nullptr);
    const TransferRequest& push = runner.requests[1];
    EXPECT_EQ(push.kind, 9);
    EXPECT_EQ(push.direction, 0);
    EXPECT_EQ(push.localPath, "/data/x.tw4lang");
    EXPECT_EQ(push.session, config.session);
    // A transfer that is accepted adds no message.
    EXPECT_TRUE(messages.Texts().empty());

    // A modified document is refused before a configuration is even chosen.
    runner.requests.clear();
    config.ensured = 0;
    EXPECT_FALSE(AuxPush(transfer, {9, "/data/x.tw4lang", true, true}));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Please save file before attempting to push it to Tarnwick."});
    EXPECT_EQ(config.ensured, 0);

    // Connected but not online: told; could not connect: that was told already.
    messages.Clear();
    // EnsureOnline still succeeds here, because reachable is true, but IsOnline is false. The
    // message names the document's Title.
    config.online = false;
    EXPECT_FALSE(AuxPull(transfer, saved));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Please connect site.tw4 to an Tarnwick, then try again."});
    messages.Clear();
    config.reachable = false;
    EXPECT_FALSE(AuxPush(transfer, saved));
    // No configuration document, or busy: nothing, silently.
    transfer.selectConfigDocument = [] { return static_cast<IAuxLinkDocument*>(nullptr); };
    EXPECT_FALSE(AuxPull(transfer, saved));
    transfer.selectConfigDocument = [&]() -> IAuxLinkDocument* { return &config; };
    config.reachable = config.online = true;
    transfer.busy = true;
    EXPECT_FALSE(AuxPull(transfer, saved));
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_TRUE(runner.requests.empty());
}

// Checked case by case: the command is offered only when not busy and some link has its second
// field true and its third field 0. An empty list, a busy transfer, and links whose third field is
// 1, 2 or 3 all disable it.
TEST(TranslationTransferTest, OfferedWhileSomeNetworkLinkIsOnline) {
    const struct {
        bool busy;
        std::vector<ConfigDocumentLink> links;
        bool enabled;
    } cases[] = {
        {false, {}, false},
        {false, {{"a", true, 0, 0, ""}}, true},
        {true, {{"a", true, 0, 0, ""}}, false},
        {false, {{"a", true, 1, 0, ""}}, false},  // serial only
        {false, {{"a", false, 0, 0, ""}, {"b", true, 3, 0, ""}}, false},
        {false, {{"a", true, 2, 0, ""}, {"b", true, 0, 0, ""}}, true},
    };
    for (auto& c : cases) EXPECT_EQ(AuxTransferEnabled(c.busy, c.links), c.enabled);
}

}  // namespace
}  // namespace ferrolyn
