/*
 * Checks AuxPull and AuxPush. Each call asks its AuxTransfer's selector for a document, applies
 * the modified, busy and link checks, and on success hands one TransferRequest to the runner. The
 * fixture's Transfer builds a fresh AuxTransfer tied to a recording runner and a controllable link
 * document, and message boxes go to a recording backend. Each test can therefore see what was
 * sent, how EnsureOnline was called and which refusals were shown.
 */
#include <gtest/gtest.h>

#include "document/AuxTransfer.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

class RecordingRunner : public ITransferRunner {
public:
    void RunTransfer(const TransferRequest& request) override { requests.push_back(request); }
    std::vector<TransferRequest> requests;
};

// EnsureOnline and IsOnline answer from separate fields, so a test can make the connect step fail
// while the document still reports online, or the reverse.
class FakeLinkDocument : public IAuxLinkDocument {
public:
    std::string Title() const override { return "site.tw4"; }
    bool EnsureOnline(bool quiet) override {
        ensureCalls.push_back(quiet);
        return ensureResult;
    }
    bool IsOnline() const override { return online; }
    std::string GetIPAddressText() const override { return "127.0.0.9"; }
    // Its own address reinterpreted as a session pointer gives a request a value the test can
    // match against &doc_.
    ConfigSession* Session() override { return reinterpret_cast<ConfigSession*>(this); }

    bool ensureResult = true;
    bool online = true;
    std::vector<bool> ensureCalls;
};

class AuxTransferTest : public ::testing::Test {
protected:
    // With withDocument false the selector returns a null document, the case where no document is
    // chosen.
    AuxTransfer Transfer(bool withDocument = true) {
        AuxTransfer t;
        t.runner = &runner_;
        if (withDocument) t.selectConfigDocument = [this] { return &doc_; };
        else t.selectConfigDocument = [] { return static_cast<IAuxLinkDocument*>(nullptr); };
        return t;
    }
    RecordingRunner runner_;
    FakeLinkDocument doc_;
    RecordingMessageBackend messages_;
    // Declared after messages_, so the recorder exists when the scope installs it and is destroyed
    // only after the scope ends.
    ScopedMessageBackend scope_{&messages_};
};

TEST_F(AuxTransferTest, PullAndPushHandTheRunnerOneRequest) {
    // The third field set on a pull does not stop it; the same flag on a push brings the save
    // refusal.
    ASSERT_TRUE(AuxPull(Transfer(), {TransferKind::DriverDatabase, "", true, false}));
    ASSERT_TRUE(AuxPush(Transfer(), {TransferKind::DriverDatabase, "/tmp/newddb.tw4ddb", false, false}));
    ASSERT_TRUE(AuxPush(Transfer(), {TransferKind::Translation, "/tmp/x.tw4lang", false, true}));
    ASSERT_EQ(runner_.requests.size(), 3u);
    const TransferRequest& pull = runner_.requests[0];
    EXPECT_EQ(pull.kind, TransferKind::DriverDatabase);
    EXPECT_EQ(pull.direction, TransferDirection::Pull);
    EXPECT_EQ(pull.controllerAddress, "127.0.0.9");
    EXPECT_EQ(pull.localPath, "");
    EXPECT_FALSE(pull.doNotOpen);
    EXPECT_EQ(pull.session, nullptr);
    const TransferRequest& push = runner_.requests[1];
    EXPECT_EQ(push.kind, TransferKind::DriverDatabase);
    EXPECT_EQ(push.direction, TransferDirection::Push);
    EXPECT_EQ(push.localPath, "/tmp/newddb.tw4ddb");
    EXPECT_FALSE(push.doNotOpen);
    EXPECT_EQ(push.session, nullptr);  // no "DC1" for a driver database
    // The translation push, with its fourth field set, is the request that carries the document's
    // session.
    EXPECT_EQ(runner_.requests[2].session, reinterpret_cast<ConfigSession*>(&doc_));
    // Each of the three calls asked EnsureOnline once, never quietly.
    EXPECT_EQ(doc_.ensureCalls, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(messages_.Requests().empty());
}

TEST_F(AuxTransferTest, RefusalsSendNothing) {
    // A modified document is refused before any document is chosen.
    EXPECT_FALSE(AuxPush(Transfer(), {TransferKind::DriverDatabase, "/tmp/a.tw4ddb", true, false}));
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Please save file before attempting to push it to Tarnwick."});
    // An empty ensureCalls shows the save refusal came before EnsureOnline was reached.
    EXPECT_TRUE(doc_.ensureCalls.empty());

    messages_.Clear();
    // EnsureOnline still succeeds, so these refusals come from IsOnline, and each message names
    // the document by its Title.
    doc_.online = false;
    EXPECT_FALSE(AuxPull(Transfer(), {TransferKind::DriverDatabase, "", false, false}));
    EXPECT_FALSE(AuxPush(Transfer(), {TransferKind::DriverDatabase, "/tmp/a.tw4ddb", false, false}));
    EXPECT_EQ(messages_.Texts(),
              std::vector<std::string>(2, "Please connect site.tw4 to an Tarnwick, then try again."));

    // No document, a failed connect, busy: nothing and no message of its own.
    messages_.Clear();
    doc_.online = true;
    EXPECT_FALSE(AuxPull(Transfer(false), {TransferKind::DriverDatabase, "", false, false}));
    doc_.ensureResult = false;
    EXPECT_FALSE(AuxPull(Transfer(), {TransferKind::DriverDatabase, "", false, false}));
    AuxTransfer busy = Transfer();
    busy.busy = true;
    EXPECT_FALSE(AuxPull(busy, {TransferKind::DriverDatabase, "", false, false}));
    // This push is marked modified yet shows no save message, so the busy state is checked first.
    EXPECT_FALSE(AuxPush(busy, {TransferKind::DriverDatabase, "/tmp/a", true, false}));
    EXPECT_TRUE(messages_.Requests().empty());
    EXPECT_TRUE(runner_.requests.empty());
}

TEST_F(AuxTransferTest, OfferedOnlyWithANetworkDocumentOnline) {
    // A link enables transfers only with its second field true and its third zero; the first entry
    // fails on the third, the second on the second, and net2 meets both.
    std::vector<ConfigDocumentLink> docs = {{"serial", true, 1, 0, ""}, {"net", false, 0, 0, ""}};
    EXPECT_FALSE(AuxTransferEnabled(false, docs));
    docs.push_back({"net2", true, 0, 0, ""});
    EXPECT_TRUE(AuxTransferEnabled(false, docs));
    // A true first argument turns transfers off even with a qualifying link.
    EXPECT_FALSE(AuxTransferEnabled(true, docs));
    EXPECT_FALSE(AuxTransferEnabled(false, {}));
}

}  // namespace
}  // namespace ferrolyn
