// Pulling controller files from the simulated controller's file server, on a
// fake clock: the request, the polls, the download, the messages and what is
// left on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "OtherUser.h"
#include "SimFtpFixture.h"
#include "model/TransferKind.h"
#include "transfer/FilePull.h"

using namespace ferrolyn;
using namespace ferrolyn::sim;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

class Pull : public test::SimFtpFixture {
protected:
    void Start(int n) {
        StartSim(n, false);
        out_ = folder_.root + "/out/";
        std::filesystem::create_directories(out_);
    }
    PullOutcome Run(TransferKind kind, const std::string& file, bool doNotOpen = true) {
        start_ = clock_.NowMs();
        FilePull pull(*ctx_, kind, out_ + file, doNotOpen);
        return pull.Run();
    }
    int64_t Elapsed() { return clock_.NowMs() - start_; }

    // Nothing of the pull anywhere: not at the chosen path, not in the data folder.
    void ExpectNothingKept(const char* file) {
        EXPECT_FALSE(std::filesystem::exists(out_ + file));
        EXPECT_TRUE(FolderEntries(data_).empty());
    }
    static Fault DataFault(FaultKind kind, const char* pattern, int size = 0) {
        Fault f = Fault::Make(kind, pattern);
        f.size = size;
        return f;
    }

    std::string out_;
    int64_t start_ = 0;
};

int64_t RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST_F(Pull, EventLogLandsWithItsBytesAndNothingLeftBehind) {
    Start(1);
    std::string log;
    for (int i = 0; i < 300; ++i) log += "event " + std::to_string(i) + "\r\n";
    sim_->SetProduct("event log", log);

    PullOutcome r = Run(TransferKind::EventLog, "events.txt", false);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.savedPath, out_ + "events.txt");
    EXPECT_FALSE(r.openKind);  // logs are never opened
    EXPECT_EQ(ReadAll(out_ + "events.txt"), log);
    EXPECT_TRUE(FolderEntries(data_).empty());
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"File transfer complete."});
    EXPECT_EQ(dialog_.statuses,
              (std::vector<std::string>{"Requesting Data...", "Collecting Data. Should not take more than 5 Minutes ...",
                                        "Downloading file...", "Processing file...", "Finished Downloading / Ready"}));
    EXPECT_EQ(dialog_.progress.back(), 100);
    bool requested = false;
    for (const auto& e : sim_->Controller().Events())
        requested |= e.name == "FTP_REQUEST" && e.detail == "get event log";
    EXPECT_TRUE(requested);
    // The download comes in pieces of at most 1400 bytes.
    EXPECT_GE(dialog_.progress.size(), log.size() / 1400);

    // A document that opens is open before the dialog says the transfer is
    // complete, and the status has said it by then.
    sim_->SetProduct("card", "cards");
    dialog_.messages.clear();
    std::string statusAtMessage;
    dialog_.onMessage = [&](const std::string&) { statusAtMessage = dialog_.statuses.back(); };
    r = Run(TransferKind::DriverDatabase, "cards.tw4ddb", false);
    dialog_.onMessage = nullptr;
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(dialog_.opened, std::vector<std::string>{out_ + "cards.tw4ddb"});
    EXPECT_EQ(dialog_.messagesBeforeOpen, 0u);
    EXPECT_EQ(dialog_.statusAtOpen, "Finished Downloading / Ready");
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"File transfer complete."});
    EXPECT_EQ(statusAtMessage, "Finished Downloading / Ready");

    // Again into the same name: a free name, and the user is told.
    dialog_.messages.clear();
    r = Run(TransferKind::EventLog, "events.txt");
    EXPECT_EQ(r.savedPath, out_ + "events_01.txt");
    EXPECT_EQ(ReadAll(out_ + "events_01.txt"), log);
    EXPECT_EQ(dialog_.messages.front(), "Save Warning:\nFile \"" + out_ + "events.txt\" already exists!\nSaved file as \"" +
                                            out_ + "events_01.txt\" instead.");
}

TEST_F(Pull, TimeOutsCountFromTheRequestThenFromTheFirstSightOfTheMark) {
    Start(2);
    // Silence: no mark within 10 s.
    sim_->FileStore().SetProductionOptions("event log", ProductionOptions{.neverStart = true});
    EXPECT_FALSE(Run(TransferKind::EventLog, "a.txt").completed);
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"No information to pull from the Tarnwick."});
    EXPECT_GE(Elapsed(), 10000);
    EXPECT_LT(Elapsed(), 11000);

    // A transaction log's mark first seen after about 9 s is awaited 585 s more.
    dialog_.messages.clear();
    sim_->FileStore().SetProductionOptions("trans log",
                                           ProductionOptions{.markAfterListings = 42, .neverFinish = true});
    sim_->Controller().SetTranscriptLimit(2000);
    EXPECT_FALSE(Run(TransferKind::TransactionLog, "t.txt").completed);
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"No information to pull from the Tarnwick."});
    EXPECT_GE(Elapsed(), 9000 + 585000);
    EXPECT_LT(Elapsed(), 9600 + 585000 + 1000);
    EXPECT_FALSE(std::filesystem::exists(out_ + "t.txt"));
}

TEST_F(Pull, SmallFilesAndUnchangedMarksKeepPolling) {
    Start(3);
    // 0 or 1 bytes never end the polling.
    for (int bytes : {0, 1}) {
        dialog_.messages.clear();
        sim_->FileStore().SetProductionOptions("translation", ProductionOptions{.producedBytes = bytes});
        EXPECT_FALSE(Run(TransferKind::Translation, "tr.tw4lang").completed) << bytes;
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{"No information to pull from the Tarnwick."});
    }
    EXPECT_EQ(FtpCommands("RETR translation_file.txt"), 0u);

    // A mark that never changes and no file: the remote name is never read.
    sim_->FileStore().SetProductionOptions("card", ProductionOptions{.neverStart = true});
    sim_->FileStore().SetFile(".driver.txt", "still");
    EXPECT_FALSE(Run(TransferKind::DriverDatabase, "d.tw4ddb").completed);
    EXPECT_GT(FtpCommands("RETR .driver.txt"), 1u);
    EXPECT_EQ(FtpCommands("RETR driver.txt"), 0u);
}

TEST_F(Pull, RefusedDownloadsAreRetriedAndALastingRefusalIsShown) {
    Start(4);
    sim_->SetProduct("event log", "the events");
    sim_->FileStore().AddFault(Fault::Refuse(550, "RETR event_log.txt", -1, 11));
    EXPECT_TRUE(Run(TransferKind::EventLog, "e.txt").completed);
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"File transfer complete."});
    EXPECT_EQ(ReadAll(out_ + "e.txt"), "the events");

    // From the tenth restart on the server's reply is shown; Cancel then ends it.
    dialog_.messages.clear();
    sim_->FileStore().AddFault(Fault::Refuse(550, "RETR event_log.txt", -1, -1));
    dialog_.onMessage = [this](const std::string&) { dialog_.cancel = true; };
    EXPECT_FALSE(Run(TransferKind::EventLog, "f.txt").completed);
    ASSERT_EQ(dialog_.messages.size(), 2u);
    EXPECT_EQ(dialog_.messages[0],
              "An unexpected error occured, please try again...\nError:\n550 Refused by the simulated controller.");
    EXPECT_EQ(dialog_.messages[1], "Request Cancelled.");
    EXPECT_EQ(FtpCommands("RETR event_log.txt"), 12u + 10u * 11u);  // the first pull's 12, then 10 rounds of 11
    EXPECT_FALSE(std::filesystem::exists(out_ + "f.txt"));
    EXPECT_TRUE(FolderEntries(data_).empty());
}

// A pull that fails at every try ends saying that it failed and why, once
// however often it failed, and never that the controller had nothing to
// give: whether the listing, the download or the session is what fails.
TEST_F(Pull, APullThatFailsAtEveryTrySaysWhyOnce) {
    Start(10);
    const std::string error = "An unexpected error occured, please try again...\nError:\n";
    struct Case {
        const char* name;
        TransferKind kind;
        Fault fault;
        std::string reason;  // empty: the session's own reason, which names no earlier reply
    } cases[] = {
        {"every listing refused", TransferKind::DriverDatabase, Fault::Refuse(550, "LIST -al", -1, -1),
         "550 Refused by the simulated controller."},
        {"every download refused", TransferKind::DriverDatabase, Fault::Refuse(426, "RETR driver.txt", -1, -1),
         "426 Refused by the simulated controller."},
        // Five minutes of waiting: far more than ten rounds of retries.
        {"every download refused, for a log", TransferKind::EventLog, Fault::Refuse(426, "RETR event_log.txt", -1, -1),
         "426 Refused by the simulated controller."},
        {"every download cut off", TransferKind::DriverDatabase, Fault::Make(FaultKind::Drop, "RETR driver.txt", -1, -1), ""},
    };
    sim_->SetProduct("card", "cards");
    sim_->SetProduct("event log", "events");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->Controller().ClearTranscript();
        sim_->FileStore().ClearFaults();
        sim_->FileStore().AddFault(c.fault);
        dialog_.messages.clear();
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect());
        }
        EXPECT_FALSE(Run(c.kind, "pulled").completed);
        ASSERT_EQ(dialog_.messages.size(), 1u) << testing::PrintToString(dialog_.messages);
        const std::string& shown = dialog_.messages[0];
        ASSERT_EQ(shown.substr(0, error.size()), error);
        if (!c.reason.empty()) {
            EXPECT_EQ(shown, error + c.reason);
        } else {
            EXPECT_GT(shown.size(), error.size());
            for (const char* stale : {"257", "200 ", "150 ", "226 "}) EXPECT_EQ(shown.find(stale), std::string::npos) << shown;
        }
        ExpectNothingKept("pulled");
    }
    sim_->FileStore().ClearFaults();
}

TEST_F(Pull, ConnectionTroubles) {
    Start(5);
    // A dropped session mid-poll is renewed and the pull completes.
    sim_->FileStore().AddFault(Fault::Make(FaultKind::Drop, "LIST -al", -1, 1));
    EXPECT_TRUE(Run(TransferKind::AuditLog, "audit.txt").completed);

    // A login refused on a renewal ends the pull with the connection error.
    sim_->FileStore().AddFault(Fault::Refuse(530, "PASS *", -1, -1));
    try {
        Run(TransferKind::AuditLog, "audit2.txt");
        ADD_FAILURE() << "no error";
    } catch (fuError e) {
        EXPECT_EQ(GetErrorText(e), "File transfer connection failed, please check your settings and try again.");
    }
}

TEST_F(Pull, CancelInvalidKindsAndMissingConverters) {
    Start(6);
    sim_->FileStore().SetProductionOptions("audit log", ProductionOptions{.neverFinish = true});
    dialog_.onPump = [this] { dialog_.cancel = dialog_.pumps > 2000; };
    EXPECT_FALSE(Run(TransferKind::AuditLog, "x.txt").completed);
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"Request Cancelled."});
    EXPECT_FALSE(std::filesystem::exists(out_ + "x.txt"));
    dialog_.onPump = nullptr;
    dialog_.cancel = false;

    // Kinds without a pull, and numbers that name no kind at all.
    for (TransferKind kind : {TransferKind::Firmware, TransferKind::Configuration, static_cast<TransferKind>(13),
                              TransferKind::UserFile, static_cast<TransferKind>(17)}) {
        dialog_.messages.clear();
        dialog_.path = "p";
        PullOutcome r = Run(kind, "y.txt");
        EXPECT_FALSE(r.endDialog) << static_cast<int>(kind);
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{"Invalid file transfer attempted..."})
            << static_cast<int>(kind);
        EXPECT_TRUE(dialog_.controlsEnabled);
        EXPECT_FALSE(dialog_.startEnabled);
        EXPECT_EQ(dialog_.path, "");
    }
    EXPECT_EQ(sim_->Controller().CountEvents("FTP_REQUEST"), 1u);

    // Reports need the report editor's conversion.
    dialog_.messages.clear();
    EXPECT_FALSE(Run(TransferKind::ReportBatch1, "r.tw4rep").completed);
    EXPECT_EQ(dialog_.messages,
              std::vector<std::string>{"Unable to load file: report_batch_1.txt. Please try the download again."});
    EXPECT_TRUE(FolderEntries(data_).empty());
    EXPECT_TRUE(dialog_.controlsEnabled);
}

// Attempts that each take long do not add up without end: an operation
// stops retrying once a minute has passed, whatever its count.
TEST_F(Pull, RetriesStopOnceAMinuteHasPassed) {
    Start(9);
    sim_->FileStore().AddFault(Fault::Refuse(550, "STOR .command", -1, -1));
    // Each pause between attempts stands for an attempt of half a minute.
    dialog_.onPump = [this] { clock_.Advance(30000); };
    EXPECT_FALSE(Run(TransferKind::EventLog, "events.txt").completed);
    EXPECT_EQ(FtpCommands("STOR .command"), 3u);
    ASSERT_EQ(dialog_.messages.size(), 1u);
    EXPECT_NE(dialog_.messages[0].find("550 Refused by the simulated controller."), std::string::npos)
        << dialog_.messages[0];
}

// What comes must be what the controller listed, and no more than it holds:
// a file cut short, one running on, and sizes or listings beyond their caps
// end the pull with a message and nothing kept.
TEST_F(Pull, AFileMustBeWhatWasListed) {
    Start(7);
    struct Case {
        const char* name;
        std::string content;
        std::optional<uint64_t> listed;
        std::optional<Fault> fault;
        std::string message;
        bool fileAskedFor = true;
    } cases[] = {
        {"a 226 after half the file", std::string(13000, 'e'), std::nullopt,
         DataFault(FaultKind::Cut, "RETR event_log.txt", 6500),
         "The Tarnwick sent 6500 of the 13000 bytes it listed for event_log.txt. The file was not kept; please try "
         "again."},
        {"more than listed", std::string(3000, 'e'), 1000, std::nullopt,
         "The Tarnwick sent more than the 1000 bytes it listed for event_log.txt. The file was not kept; please try "
         "again."},
        {"a file without end", std::string(3000, 'e'), std::nullopt,
         DataFault(FaultKind::Endless, "RETR event_log.txt"),
         "The Tarnwick sent more than the 3000 bytes it listed for event_log.txt. The file was not kept; please try "
         "again."},
        {"a size beyond what a controller holds", std::string(3000, 'e'), 999999999999ull, std::nullopt,
         "The Tarnwick lists event_log.txt at 999999999999 bytes, more than the 256 MiB it can hold. Nothing was "
         "pulled.",
         false},
        {"a listing without end", std::string(3000, 'e'), std::nullopt, DataFault(FaultKind::Endless, "LIST -al"),
         "The server's listing is larger than 1 MiB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->Controller().ClearTranscript();
        dialog_.messages.clear();
        sim_->SetProduct("event log", c.content);
        sim_->FileStore().SetListedSize("event_log.txt", c.listed);
        if (c.fault) sim_->FileStore().AddFault(*c.fault);
        EXPECT_FALSE(Run(TransferKind::EventLog, "events.txt").completed);
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{c.message});
        ExpectNothingKept("events.txt");
        EXPECT_EQ(FtpCommands("RETR event_log.txt") > 0, c.fileAskedFor);
    }
}

// A pull the controller stops taking part in ends with the time-out once
// nothing has moved for the session's time-out, or at Cancel; either way
// with nothing kept.
TEST_F(Pull, AStalledPullEndsAtTheTimeOutOrAtCancel) {
    Start(8);
    sim_->SetProduct("event log", std::string(20000, 'e'));
    struct Case {
        const char* name;
        Fault fault;
        const char* stalledAt;  // the command after which nothing moves
        bool cancel;
        std::vector<std::string> messages;
    } cases[] = {
        {"the file stops after 3000 bytes", DataFault(FaultKind::Stall, "RETR event_log.txt", 3000),
         "RETR event_log.txt", false, {}},
        {"the listing never comes", DataFault(FaultKind::NoDial, "LIST -al"), "LIST -al", false, {}},
        // Once the file came, Cancel only keeps it from being used.
        {"the file stops, and Cancel", DataFault(FaultKind::Stall, "RETR event_log.txt", 3000), "RETR event_log.txt",
         true, {}},
        {"the listing never comes, and Cancel", DataFault(FaultKind::NoDial, "LIST -al"), "LIST -al", true,
         {"Request Cancelled."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->Controller().ClearTranscript();
        dialog_.messages.clear();
        dialog_.cancel = false;
        // The last round's Cancel must not act on this round's connect.
        clock_.OnPump(nullptr);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect());
        }
        ftp_->SetTimeouts(c.cancel ? 20 : 1);
        sim_->FileStore().AddFault(c.fault);
        int64_t stalledSince = -1, cancelledAt = -1;
        clock_.OnPump([&] {
            if (!c.cancel || cancelledAt >= 0) return;
            if (stalledSince < 0 && FtpCommands(c.stalledAt) > 0) stalledSince = RealMs();
            if (stalledSince >= 0 && RealMs() - stalledSince >= 300) {
                cancelledAt = RealMs();
                dialog_.cancel = true;
            }
        });
        const int64_t start = RealMs();
        bool timedOut = false;
        try {
            EXPECT_FALSE(Run(TransferKind::EventLog, "events.txt").completed);
        } catch (fuError e) {
            timedOut = e == fuTimedOut;
        }
        if (c.cancel) {
            ASSERT_GE(cancelledAt, 0);
            EXPECT_LT(RealMs() - cancelledAt, 1000);
            EXPECT_FALSE(timedOut);
        } else {
            EXPECT_TRUE(timedOut);
            EXPECT_LT(RealMs() - start, 1000 + 2000);
        }
        EXPECT_EQ(dialog_.messages, c.messages);
        ExpectNothingKept("events.txt");
    }
    clock_.OnPump(nullptr);
}

}  // namespace

namespace {

// The pulled file goes into the chosen folder under a temporary name and is
// renamed there; a link planted at the chosen name is followed only as the
// kernel would follow it.
TEST_F(Pull, ALinkPlantedAtTheChosenNameInASharedFolderIsNotWrittenThrough) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    Start(30);
    sim_->SetProduct("event log", std::string(13000, 'e'));
    ASSERT_EQ(::chmod(out_.c_str(), 01777), 0);
    const std::string elsewhere = folder_.root + "/elsewhere.txt";
    ASSERT_EQ(::symlink(elsewhere.c_str(), (out_ + "ev_01.txt").c_str()), 0);
    ASSERT_EQ(::lchown((out_ + "ev_01.txt").c_str(), peer.uid, peer.gid), 0);

    PullOutcome r = Run(TransferKind::EventLog, "ev_01.txt");
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"ev_01.txt"});
    EXPECT_TRUE(FolderEntries(data_).empty());
    ASSERT_FALSE(dialog_.messages.empty());
    EXPECT_NE(dialog_.messages.back().find(out_ + "ev_01.txt is a symbolic link"), std::string::npos)
        << dialog_.messages.back();

    // The user's own link there is followed, as opening it would.
    ASSERT_EQ(::lchown((out_ + "ev_01.txt").c_str(), 0, 0), 0);
    dialog_.messages.clear();
    r = Run(TransferKind::EventLog, "ev_01.txt");
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(ReadAll(elsewhere), std::string(13000, 'e'));
    EXPECT_TRUE(std::filesystem::is_symlink(out_ + "ev_01.txt"));
    EXPECT_EQ(FolderEntries(out_), std::vector<std::string>{"ev_01.txt"});
}

}  // namespace
