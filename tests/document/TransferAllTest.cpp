// Pull All, Push All and the online edit against a recording host.
#include <gtest/gtest.h>

#include "FakeTransferHost.h"
#include "document/OnlineParamEdit.h"
#include "link/ReplyText.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::FakeAnswer;
using test::FakeTransferHost;
using test::Find;
using test::SentCommand;
using test::TableRow;

// Each test gets a fresh template document wrapped by a FakeTransferHost. The host records
// commands sent, questions, online checks, logouts, progress texts and view refreshes. SetUp marks
// the document online and unmodified, so a later IsModified reflects only what the transfer did.
class TransferAllTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = test::TemplateDocument();
        ASSERT_TRUE(doc_);
        host_ = std::make_unique<FakeTransferHost>(*doc_);
        doc_->LinkState(kLinkOnline);
        doc_->Modify(false);
    }
    std::unique_ptr<ConfigDocument> doc_;
    std::unique_ptr<FakeTransferHost> host_;
};

// A full push runs one online check (passed true), one clear, one connect, two logouts and one
// view refresh. It leaves the document modified and the error log empty.
TEST_F(TransferAllTest, PushAllWritesEveryDirectoryThenLogsOutTwice) {
    OnDumpAll(*host_);
    EXPECT_EQ(host_->onlineChecks, std::vector<bool>{true});
    EXPECT_EQ(host_->clears, 1);
    EXPECT_EQ(host_->logouts, 2);
    EXPECT_EQ(host_->connects, 1);
    EXPECT_EQ(host_->viewUpdates, 1);
    EXPECT_TRUE(doc_->IsModified());
    RecordingProgress& p = *host_->lastProgress;
    EXPECT_EQ(p.Texts().front(), "Writing data in site.tw4 to TW4-1000");
    // The last progress text is the completion text, and the one before it is the checking
    // message.
    EXPECT_EQ(p.Texts().back(), kPushCompleteText);
    EXPECT_EQ(p.Texts()[p.Texts().size() - 2], "Tarnwick is checking your entries...");
    // The bar runs over the document's parameters, whatever the directories.
    EXPECT_NEAR(p.GetPos(), doc_->GetTotalParamCount(), 26);
    EXPECT_TRUE(host_->logLines.empty()) << host_->logLines.front();
    EXPECT_FALSE(host_->sent.empty());
}

// Four ways a push stops. A declined confirmation sends nothing and skips the online check. A
// progress cancelled after 50 steps stops before any logout or refresh. A failed online check
// makes PushAll return 0 with nothing sent. With ensureOnline false, no online check is made at
// all.
TEST_F(TransferAllTest, PushAllStopsOnDeclineCancelOrFailedCheck) {
    host_->confirm = true;
    host_->yesNo = IDNO;
    OnDumpAll(*host_);
    EXPECT_EQ(host_->questions, 1);
    EXPECT_TRUE(host_->sent.empty());
    EXPECT_TRUE(host_->onlineChecks.empty());
    // A declined push leaves the document unmodified.
    EXPECT_FALSE(doc_->IsModified());

    host_->yesNo = IDYES;
    host_->onProgress = [](RecordingProgress& p) { p.CancelAfterSteps(50); };
    OnDumpAll(*host_);
    EXPECT_EQ(host_->logouts, 0);
    EXPECT_EQ(host_->viewUpdates, 0);
    EXPECT_FALSE(doc_->IsModified());
    // Fewer than 120 commands shows the cancel cut the push short.
    EXPECT_LT(host_->sent.size(), 120u);

    host_->sent.clear();
    host_->onProgress = nullptr;
    host_->onlineCheckPasses = false;
    EXPECT_EQ(PushAll(*host_), 0);
    EXPECT_TRUE(host_->sent.empty());
    EXPECT_EQ(host_->logouts, 0);

    host_->ensureOnline = false;
    host_->onlineChecks.clear();
    OnDumpAll(*host_);
    EXPECT_TRUE(host_->onlineChecks.empty());
}

// The push counts as verified when either logout returns 1; only {0, 0} is unverified. In that
// case kNotVerifiedText is shown in exactly one message box.
TEST_F(TransferAllTest, OnePushOutcomeFollowsWhatTheLogoutsVerified) {
    struct Case {
        std::vector<int> logouts;  // the first (in the push) and the second
        bool verified;
    };
    const Case cases[] = {
        {{1, 1}, true},
        {{0, 1}, true},  // the first LO lost with the link, the redialled one verified
        {{1, 0}, true},
        {{0, 0}, false},
    };
    for (const Case& c : cases) {
        RecordingMessageBackend messages;
        ScopedMessageBackend scope(&messages);
        host_->logoutResults = c.logouts;
        EXPECT_EQ(OnDumpAll(*host_), c.verified) << c.logouts[0] << c.logouts[1];
        // Said in a box that outlives the progress window, once.
        const std::vector<std::string> expected =
            c.verified ? std::vector<std::string>{} : std::vector<std::string>{kNotVerifiedText};
        EXPECT_EQ(messages.Texts(), expected) << c.logouts[0] << c.logouts[1];
        // The progress ends on kPushCompleteText only when the first logout succeeded. For
        // example, {0, 1} is verified, yet its progress does not end on the completion text.
        EXPECT_EQ(host_->lastProgress->Texts().back() == kPushCompleteText, c.logouts[0] == 1);
    }
}

TEST_F(TransferAllTest, PullAllReadsIntoTheDocumentAndMarksItModified) {
    auto units = Find(*doc_, TableRow("system_config", -1), "flow_rate_units");
    // Only the one DV query for flow_rate_units is answered specially, with value 1. Every other
    // command gets the host's default answer.
    host_->answer = [this](int, const std::string& command) {
        if (command == "DV system_config flow_rate_units ") return FakeAnswer{0, "DV system_config flow_rate_units 1", 0};
        return host_->Default(command);
    };
    OnReadAll(*host_);
    EXPECT_EQ(units.param->GetValue(0), "1");
    // A pull runs its online check with false, never clears, and refreshes the views twice. Its
    // progress bar's upper bound is the document's total parameter count.
    EXPECT_EQ(host_->onlineChecks, std::vector<bool>{false});
    EXPECT_EQ(host_->clears, 0);
    EXPECT_EQ(host_->viewUpdates, 2);
    EXPECT_TRUE(doc_->IsModified());
    EXPECT_EQ(host_->lastProgress->Texts()[0], "Reading TW4-1000...");
    EXPECT_EQ(host_->lastProgress->Texts()[1], "Reading data to site.tw4");
    EXPECT_EQ(host_->lastProgress->GetUpper(), doc_->GetTotalParamCount());

    // A failed online check changes nothing.
    FakeTransferHost failing(*doc_);
    // The document is reset to unmodified first, so the failing pull's effect on the flag can be
    // seen.
    doc_->Modify(false);
    failing.onlineCheckPasses = false;
    OnReadAll(failing);
    EXPECT_TRUE(failing.sent.empty());
    EXPECT_FALSE(doc_->IsModified());
}

// A silent run has nobody to answer the question, and the controller is a
// live one: every write it guards is declined, with the question and the
// reason printed.
TEST_F(TransferAllTest, ASilentRunDeclinesTheWriteConfirmation) {
    host_->confirm = true;
    // The test shows the silent run never asks: questions stays 0 even though a box would have
    // said yes.
    host_->yesNo = IDYES;  // what a box would have answered
    auto arm = Find(*doc_, TableRow("arm_config", 2), "permissive_timeout");
    const std::string before = arm.param->GetValue(2);
    // Both guarded writes, a full push and a single online edit, are checked the same way.
    const std::function<bool()> writes[] = {
        [&] { return OnDumpAll(*host_); },
        [&] {
            int level = -1;
            return WriteParamOnline(*host_, *arm.directory, *arm.param, 2, before, "30", level);
        },
    };
    // ConsoleMode is a global switch: the loop runs with it on, and it is turned off again
    // afterwards.
    ConsoleMode = true;
    for (const auto& write : writes) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(write());
        // Each write prints the question and then the reason, each followed by CRLF.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(kConfirmWriteText) + "\r\n" + kConfirmWriteSilentText + "\r\n");
    }
    ConsoleMode = false;
    EXPECT_EQ(host_->questions, 0);
    EXPECT_TRUE(host_->sent.empty());
    EXPECT_EQ(arm.param->GetValue(2), before);
    EXPECT_NE(std::string(kConfirmWriteSilentText).find("ConfirmWrites"), std::string::npos);
}

// Arms 0 to 5 get addresses 21 to 26 and the station gets 21. The address on each sent command
// therefore shows where a slot was routed.
class OnlineEditTest : public TransferAllTest {
protected:
    void SetUp() override {
        TransferAllTest::SetUp();
        for (int arm = 0; arm < 6; ++arm) doc_->ArmAddress(arm, 21 + arm);
        doc_->StationAddress(21);
    }
};

TEST_F(OnlineEditTest, ValueGoesToTheArmOfTheSlotThenTheLevel) {
    // Meter slot 19 belongs to the fourth arm (index 3).
    auto meter = Find(*doc_, TableRow("meter_config", 19), "k_factor");
    ASSERT_TRUE(meter.param);
    const std::string before = meter.param->GetValue(19);
    // The level is chosen to differ from the parameter's own security level.
    int level = meter.param->GetSecurityLevel() == 1 ? 2 : 1;
    EXPECT_TRUE(WriteParamOnline(*host_, *meter.directory, *meter.param, 19, before, "250", level));
    ASSERT_EQ(host_->sent.size(), 2u);
    // Arm index 3 maps to address 24 (21 + 3), and the value is sent normalised to three decimals.
    EXPECT_EQ(host_->sent[0], (SentCommand{24, "DC meter_config k_factor 02 250.000"}));
    // XW follows DC with level + 1, so a level of 1 sends "... 02 2".
    EXPECT_EQ(host_->sent[1], (SentCommand{24, "XW meter_config k_factor 02 " + std::to_string(level + 1)}));
    EXPECT_EQ(meter.param->GetValue(19), "250.000") << "the stored value is the normalised one";
    EXPECT_NE(level, -1);

    host_->sent.clear();
    auto sys = Find(*doc_, TableRow("system_config", -1), "terminal_number");
    int none = -1;
    // A system parameter goes to the station address 21. Because the level is -1, only the DC is
    // sent, with no index and no XW.
    EXPECT_TRUE(WriteParamOnline(*host_, *sys.directory, *sys.param, 0, "1", "7", none));
    EXPECT_EQ(host_->sent, (std::vector<SentCommand>{{21, "DC system_config terminal_number 7"}}));
}

TEST_F(OnlineEditTest, RefusalsRestoreTheValueAndSetTheLinkState) {
    auto meter = Find(*doc_, TableRow("meter_config", 0), "k_factor");
    const std::string before = meter.param->GetValue(0);
    struct Case {
        int status, errorNumber, stateBefore, stateAfter;
    };
    // Rejection with error 3 keeps the link online, and rejection with error 6 drops it to
    // read-only. A timeout keeps it online, and a success from read-only restores it to online.
    const Case cases[] = {
        {kCommRejected, 3, kLinkOnline, kLinkOnline},
        {kCommRejected, 6, kLinkOnline, kLinkReadOnly},
        {kCommTimeout, 0, kLinkOnline, kLinkOnline},
        {0, 0, kLinkReadOnly, kLinkOnline},
    };
    for (const Case& c : cases) {
        doc_->LinkState(c.stateBefore);
        host_->answer = [&](int, const std::string&) { return FakeAnswer{c.status, "OK", c.errorNumber}; };
        host_->reported.clear();
        int level = 4;
        EXPECT_TRUE(WriteParamOnline(*host_, *meter.directory, *meter.param, 0, before, "999", level));
        EXPECT_EQ(doc_->GetLinkStateValue(), c.stateAfter) << c.status << "/" << c.errorNumber;
        if (c.status != 0) {
            // On any failure the old value is restored and the level is reset to -1. One report is
            // made: the "Unable to set" text with "999.000" for a rejection, and an empty string
            // for a timeout.
            EXPECT_EQ(meter.param->GetValue(0), before);
            EXPECT_EQ(level, -1) << "a level the controller never saw is not kept";
            ASSERT_EQ(host_->reported.size(), 1u);
            if (c.status == kCommRejected)
                EXPECT_EQ(host_->reported[0], "Unable to set " + meter.directory->GetTitle() + " " +
                                                  meter.param->GetDisplayName() + " to 999.000 \n");
            else
                EXPECT_EQ(host_->reported[0], "");
        }
    }
}

TEST_F(OnlineEditTest, DeclinedAddressZeroAndLostLink) {
    auto arm = Find(*doc_, TableRow("arm_config", 2), "permissive_timeout");
    const std::string before = arm.param->GetValue(2);
    host_->confirm = true;
    host_->yesNo = IDNO;
    int level = -1;
    // A declined confirmation returns false, with the value unchanged and nothing sent.
    EXPECT_FALSE(WriteParamOnline(*host_, *arm.directory, *arm.param, 2, before, "30", level));
    EXPECT_EQ(arm.param->GetValue(2), before);
    EXPECT_TRUE(host_->sent.empty());

    host_->confirm = false;
    // With arm 2 at address 0, the edit returns true but sends nothing and raises one message
    // request.
    doc_->ArmAddress(2, 0);
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    EXPECT_TRUE(WriteParamOnline(*host_, *arm.directory, *arm.param, 2, before, "30", level));
    EXPECT_TRUE(host_->sent.empty()) << "never to address 0";
    EXPECT_EQ(arm.param->GetValue(2), before);
    EXPECT_EQ(messages.Requests().size(), 1u);

    doc_->ArmAddress(2, 23);
    // The answer drops the link during the exchange. The host then counts one link loss and the
    // document goes offline.
    host_->answer = [&](int, const std::string&) {
        host_->linkUp = false;
        return FakeAnswer{kCommDropped, "", 0};
    };
    EXPECT_TRUE(WriteParamOnline(*host_, *arm.directory, *arm.param, 2, before, "30", level));
    EXPECT_EQ(host_->linkLost, 1);
    EXPECT_EQ(doc_->GetLinkStateValue(), kLinkOffline);

    // Busy while the reply is awaited.
    host_->linkUp = true;
    bool busyDuringReply = false;
    host_->answer = [&](int, const std::string&) {
        // BusyFlag is sampled inside the answer to show it is set during the exchange, then
        // checked clear once the write returns.
        busyDuringReply = BusyFlag();
        return FakeAnswer{0, "OK", 0};
    };
    EXPECT_TRUE(WriteParamOnline(*host_, *arm.directory, *arm.param, 2, before, "30", level));
    EXPECT_TRUE(busyDuringReply);
    EXPECT_FALSE(BusyFlag());
}

}  // namespace
}  // namespace ferrolyn
