// Pushing files to the simulated controller: driver databases, translations
// announced with "DC1", firmware images with the directory cleared first and
// "UF" after, configurations through Push All, and what is refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "FakeTransferHost.h"
#include "OtherUser.h"
#include "SimFtpFixture.h"
#include "document/ConfigSession.h"
#include "document/DocumentTransferHost.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "model/TransferKind.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"
#include "sim/Simulator.h"
#include "transfer/FilePush.h"

using namespace ferrolyn;
using namespace ferrolyn::sim;

namespace {

std::string Bytes(size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = char((i * 31 + 7) & 0xFF);
    return b;
}

// Short receive time-outs on real time, so silence costs a second.
DocumentLink::NetworkFactory QuickProtocols(Clock& clock) {
    return [&clock](const std::string& host, int) -> std::shared_ptr<TarnProtocol> {
        auto p = std::make_shared<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
        p->SetTimeout(1);
        return p;
    };
}

class Push : public test::SimFtpFixture {
protected:
    void Start(int n) {
        StartSim(n, true);
        sim_->Controller().SetVerifyPolls(0);
        session_ = std::make_unique<ConfigSession>(test::TemplateDocument(), network_);
        doc_ = &session_->Document();
        doc_->PortIndex(0);
        in_addr a{};
        inet_pton(AF_INET, sim_->Address().c_str(), &a);
        doc_->SetIPAddress(ntohl(a.s_addr));
        doc_->FormatIPAddress();
        doc_->ProtocolType(0);
        session_->Link().SetNetworkFactory(QuickProtocols(network_));
        auto host = std::make_unique<DocumentTransferHost>(session_->Link(), &test::TemplateDictionary());
        host->title = [] { return std::string("site.tw4"); };
        session_->SetTransferHost(std::move(host));
        ASSERT_EQ(session_->Link().Connect(false, false), 4);
    }
    void TearDown() override {
        if (session_) session_->Link().Disconnect();
        session_.reset();
        if (sim_) sim_->Stop();
    }
    std::string File(const std::string& name, const std::string& bytes) {
        std::string path = folder_.root + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    PushOutcome Run(TransferKind kind, const std::string& path, bool withSession = true) {
        start_ = clock_.NowMs();
        FilePush push(*ctx_, kind, path, withSession ? session_.get() : nullptr);
        push.pushAll = pushAll_;
        return push.Run();
    }
    std::vector<std::string> Events(bool withDetail = true) {
        std::vector<std::string> out;
        for (const auto& e : sim_->Controller().Events())
            if (e.name != "FTP_LOGIN" && e.name != "LO" && e.name != "FAULT")
                out.push_back(withDetail && !e.detail.empty() ? e.name + " " + e.detail : e.name);
        return out;
    }
    SystemClock network_;
    ConfigDocument* doc_ = nullptr;
    std::unique_ptr<ConfigSession> session_;
    RecordingErrorLog errorLog_;
    ScopedErrorLogSink scopedErrorLog_{&errorLog_};
    RecordingMessageBackend messages_;
    ScopedMessageBackend scopedMessages_{&messages_};
    std::function<bool(const std::string&)> pushAll_;
    int64_t start_ = 0;
};

TEST_F(Push, DriverDatabasesArriveIntactAndTheDialogIsReadyForTheNext) {
    Start(20);
    for (size_t size : {1399u, 2800u}) {
        SCOPED_TRACE(size);
        sim_->Controller().ClearTranscript();
        dialog_.messages.clear();
        const std::string bytes = Bytes(size);
        PushOutcome r = Run(TransferKind::UserFile, File("cards.TW4DDB", bytes));
        EXPECT_TRUE(r.completed);
        EXPECT_FALSE(r.endDialog);
        EXPECT_EQ(sim_->File("newddb.tw4ddb"), bytes);
        EXPECT_FALSE(sim_->File("newddb.tw4ddb.tmp"));
        EXPECT_EQ(Events(), (std::vector<std::string>{"FTP_STORED newddb.tw4ddb.tmp " + std::to_string(size),
                                                      "FTP_RENAMED newddb.tw4ddb.tmp newddb.tw4ddb",
                                                      "FTP_TAKEN newddb.tw4ddb " + std::to_string(size)}));
        EXPECT_TRUE(std::filesystem::is_empty(data_));
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{"File transfer complete."});
        EXPECT_EQ(dialog_.path, "");
        EXPECT_TRUE(dialog_.controlsEnabled);
        EXPECT_FALSE(dialog_.startEnabled);
        EXPECT_EQ(dialog_.progress.back(), 100);
    }
    // A file already in the data folder under the remote name is sent and kept.
    const std::string own = data_ + "newddb.tw4ddb";
    std::ofstream(own, std::ios::binary) << "mine";
    EXPECT_TRUE(Run(TransferKind::DriverDatabase, own).completed);
    EXPECT_EQ(sim_->File("newddb.tw4ddb"), "mine");
    EXPECT_TRUE(std::filesystem::exists(own));
}

TEST_F(Push, TranslationsAreAnnouncedWithDC1) {
    Start(21);
    const std::string path = File("lang.tw4lang", "LANG");
    EXPECT_TRUE(Run(TransferKind::Translation, path).completed);
    const auto events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "DC1");
    EXPECT_EQ(events[1], "FTP_STORED newtrans.tw4lang.tmp 4");
    EXPECT_EQ(events.back(), "FTP_TAKEN newtrans.tw4lang 4");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool withSession;
        std::string message;
    } cases[] = {
        {"refused", [this] { sim_->Controller().AddFault(Fault::Refuse(5, "DC1")); }, true,
         "Unable to upload file to the Tarnwick IV at this time. [err: NO05]"},
        {"no document", [] {}, false, "Ferrolyn internal error, please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->Controller().ClearTranscript();
        dialog_.messages.clear();
        c.arrange();
        EXPECT_FALSE(Run(TransferKind::Translation, path, c.withSession).completed);
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(FtpCommands("STOR"), 0u);
    }
}

TEST_F(Push, FirmwareClearsTheDirectoryWaitsAndOffersTheUpdate) {
    Start(22);
    const std::string image = File("fw.img", Bytes(5000));

    // An empty directory is not cleared; No leaves the update for later.
    dialog_.answer = IDNO;
    EXPECT_TRUE(Run(TransferKind::Firmware, image).completed);
    EXPECT_EQ(sim_->Controller().CountEvents("FTP_REQUEST"), 0u);
    EXPECT_GE(clock_.NowMs() - start_, 40000);
    EXPECT_EQ(dialog_.messages.back(),
              "To update later, perform one of the following:\n(1) Send the \"UF\" command to the Tarnwick IV, or\n(2) "
              "From the user interface go to 'Update Firmware' in the Diagnostics menu");
    EXPECT_EQ(sim_->Controller().CountEvents("UF"), 0u);

    // A full one is; Yes sends "UF" after the controller took the image up.
    sim_->Controller().ClearTranscript();
    dialog_.messages.clear();
    dialog_.answer = IDYES;
    EXPECT_TRUE(Run(TransferKind::Firmware, image).completed);
    EXPECT_EQ(Events(false), (std::vector<std::string>{"FTP_STORED", "FTP_REQUEST", "FTP_CLEARED", "FTP_STORED",
                                                       "FTP_RENAMED", "FTP_TAKEN", "UF"}));
    EXPECT_EQ(dialog_.messages.back(),
              "The Tarnwick IV has started updating.\nFor status updates open a web browser to the unit's IP address.");
    EXPECT_TRUE(std::filesystem::is_empty(data_));

    // A controller that never clears gets nothing.
    sim_->Controller().ClearTranscript();
    dialog_.messages.clear();
    sim_->FileStore().SetIgnoreClear(true);
    EXPECT_FALSE(Run(TransferKind::Firmware, image).completed);
    EXPECT_EQ(dialog_.messages,
              std::vector<std::string>{"The Tarnwick did not clear its file area. Nothing was uploaded."});
    EXPECT_GE(clock_.NowMs() - start_, FilePush::kClearDirectoryLimitMs);
    EXPECT_EQ(FtpCommands("STOR update.img"), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(data_));
}

TEST_F(Push, TypesComeFromTheExactExtension) {
    using K = TransferKind;
    struct Case {
        const char* path;
        std::optional<TransferKind> kind;
    } cases[] = {
        {"/a/site.TW4", K::Configuration}, {"/a/site.tw4", K::Configuration}, {"/a/r.tw4rep", K::Report},
        {"/a/e.TW4EQU", K::EquationSet},   {"/a/t.tw4lang", K::Translation},  {"/a/d.tw4ddb", K::DriverDatabase},
        {"/a/f.img", K::Firmware},         {"/a/f.txt", std::nullopt},        {"/a/f.1", std::nullopt},
        {"/a/f.D", std::nullopt},          {"/a.img/f", std::nullopt},        {"/a/f.tw4r", std::nullopt},
        {"/a/f.3DB", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PushKindOfFile(c.path), c.kind) << c.path;
    // The names the controller expects of the files sent as they are.
    EXPECT_STREQ(PushRemoteName(K::Translation), "newtrans.tw4lang");
    EXPECT_STREQ(PushRemoteName(K::DriverDatabase), "newddb.tw4ddb");
    EXPECT_STREQ(PushRemoteName(K::Firmware), "update.img");
    EXPECT_EQ(PushRemoteName(K::Report), nullptr);
    EXPECT_EQ(PushRemoteName(K::Configuration), nullptr);
}

TEST_F(Push, RefusedFilesConfigurationsAndABrokenUpload) {
    Start(23);
    struct Case {
        TransferKind kind;
        std::string name;
    } invalid[] = {{TransferKind::UserFile, "notes.txt"},
                   {TransferKind::UserFile, "x.1"},
                   {TransferKind::Firmware, "cards.tw4ddb"},
                   {TransferKind::UserFile, "r.tw4rep"},
                   {TransferKind::EquationSet, "e.tw4equ"}};
    for (const auto& c : invalid) {
        dialog_.messages.clear();
        PushOutcome r = Run(c.kind, File(c.name, "xx"));
        EXPECT_FALSE(r.completed) << c.name;
        EXPECT_TRUE(r.endDialog);
        EXPECT_EQ(dialog_.messages, std::vector<std::string>{"Invalid file transfer attempted..."}) << c.name;
    }

    // A configuration goes through Push All, never through the file server.
    std::string pushed;
    pushAll_ = [&](const std::string& p) {
        pushed = p;
        return true;
    };
    const std::string config = File("site.TW4", "db");
    EXPECT_TRUE(Run(TransferKind::UserFile, config).completed);
    EXPECT_EQ(pushed, config);
    pushAll_ = nullptr;
    dialog_.messages.clear();
    EXPECT_FALSE(Run(TransferKind::UserFile, config).completed);
    EXPECT_EQ(dialog_.messages, std::vector<std::string>{"Unable to connect to Tarnwick and transfer configuration."});
    EXPECT_EQ(FtpCommands("STOR"), 0u);

    // A session dropped during the upload is shown; nothing is left staged.
    dialog_.messages.clear();
    sim_->FileStore().AddFault(Fault::Make(FaultKind::Drop, "STOR *"));
    EXPECT_FALSE(Run(TransferKind::DriverDatabase, File("d.tw4ddb", Bytes(3000))).completed);
    ASSERT_EQ(dialog_.messages.size(), 1u);
    EXPECT_NE(dialog_.messages[0], "File transfer complete.");
    EXPECT_TRUE(std::filesystem::is_empty(data_));
    EXPECT_FALSE(sim_->File("newddb.tw4ddb"));
}

// Only a regular file is read, and the staged copy is written only as every
// save writes: a FIFO (or a folder) under the chosen name or under the
// staged name in the data folder is refused without waiting on it, and a
// link another user planted at the staged name in a shared data folder is
// not written through. A writer or reader that turns up later would
// otherwise end the wait with an empty or foreign file sent as the user's.
TEST_F(Push, OnlyARegularFileIsReadAndTheStagedCopyIsWrittenAsASaveIs) {
    Start(25);
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    const std::string staged = data_ + "newddb.tw4ddb";
    const std::string chosen = folder_.root + "/chosen.tw4ddb";
    const std::string victim = folder_.root + "/victim.txt";
    auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    struct Case {
        const char* name;
        std::string path;  // the file the user chose
        std::function<void()> arrange;
        std::string says;  // the message begins so
        std::string why;   // and holds this
        bool needsPeer;
    } cases[] = {
        {"a FIFO the user chose", chosen, [&] { fifo(chosen); }, "Unable to read file: " + chosen,
         "not a regular file", false},
        {"a FIFO in the data folder under the staged name, chosen", staged, [&] { fifo(staged); },
         "Unable to read file: " + staged, "", false},
        {"a folder in the data folder under the staged name, chosen", staged,
         [&] { ASSERT_TRUE(std::filesystem::create_directory(staged)); }, "Unable to read file: " + staged, "", false},
        {"a FIFO at the staged name", chosen,
         [&] {
             File("chosen.tw4ddb", "cards");
             fifo(staged);
         },
         "Unable to read file: " + chosen, "not a regular file", false},
        {"another user's link at the staged name in a shared data folder", chosen,
         [&] {
             File("chosen.tw4ddb", "cards");
             File("victim.txt", "keep");
             ASSERT_EQ(::chmod(data_.c_str(), 01777), 0);
             ASSERT_EQ(::symlink(victim.c_str(), staged.c_str()), 0);
             ASSERT_EQ(::lchown(staged.c_str(), peer.uid, peer.gid), 0);
         },
         "Unable to read file: " + chosen, "is a symbolic link", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPeer && !peer.ok) {
            std::printf("skipped: %s: %s\n", c.name, test::kNotRootReason);
            continue;
        }
        for (const std::string& path : {chosen, staged, victim}) std::filesystem::remove_all(path);
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        dialog_.messages.clear();
        sim_->Controller().ClearTranscript();
        // Stands in for a process that opens the other end of a FIFO later on.
        std::atomic<bool> done{false};
        std::thread other([&] {
            for (int i = 0; i < 300 && !done; ++i) {
                for (const std::string& path : {chosen, staged}) {
                    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const PushOutcome r = Run(TransferKind::DriverDatabase, c.path);
        done = true;
        other.join();
        EXPECT_FALSE(r.completed);
        ASSERT_EQ(dialog_.messages.size(), 1u) << testing::PrintToString(dialog_.messages);
        EXPECT_EQ(dialog_.messages[0].substr(0, c.says.size()), c.says) << dialog_.messages[0];
        EXPECT_NE(dialog_.messages[0].find(c.why), std::string::npos) << dialog_.messages[0];
        EXPECT_FALSE(sim_->File("newddb.tw4ddb"));
        EXPECT_EQ(FtpCommands("STOR"), 0u);
        if (c.needsPeer) {
            std::ifstream in(victim);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep");
        }
    }
    ::chmod(data_.c_str(), 0755);
    for (const std::string& path : {chosen, staged, victim}) std::filesystem::remove_all(path);
}

// An upload the controller stops reading ends with the time-out once
// nothing has moved for the session's time-out, or at Cancel; either way the
// staged copy goes and nothing is taken up. A file larger than a controller
// holds is not sent at all.
TEST_F(Push, AStalledUploadEndsAtTheTimeOutOrAtCancelAndTooLargeIsRefused) {
    Start(24);
    const auto realMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
    // More than the loopback's buffers hold, so the upload does block;
    // sparse, so the test writes nothing to disk.
    const std::string large = folder_.root + "/large.tw4ddb";
    std::ofstream(large, std::ios::binary).close();
    std::filesystem::resize_file(large, uint64_t(48) << 20);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "time-out");
        dialog_.messages.clear();
        dialog_.cancel = false;
        // The last round's Cancel must not act on this round's connect.
        clock_.OnPump(nullptr);
        // The reconnect after the time-out round must not inherit its one
        // second: on a loaded machine the greeting can take longer.
        ftp_->SetTimeouts(20);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        ftp_->SetTimeouts(cancel ? 20 : 1);
        Fault stall = Fault::Make(FaultKind::Stall, "STOR newddb.tw4ddb.tmp");
        stall.size = 5000;
        sim_->FileStore().AddFault(stall);
        int64_t cancelledAt = -1;
        const int64_t start = realMs();
        clock_.OnPump([&] {
            if (cancel && cancelledAt < 0 && realMs() - start >= 500) {
                cancelledAt = realMs();
                dialog_.cancel = true;
            }
        });
        bool timedOut = false;
        try {
            EXPECT_FALSE(Run(TransferKind::DriverDatabase, large).completed);
        } catch (fuError e) {
            timedOut = e == fuTimedOut;
        }
        EXPECT_EQ(timedOut, !cancel);
        if (cancel) {
            ASSERT_GE(cancelledAt, 0);
            EXPECT_LT(realMs() - cancelledAt, 1000);
        } else {
            EXPECT_LT(realMs() - start, 1000 + 2000);
        }
        EXPECT_TRUE(dialog_.messages.empty());
        EXPECT_FALSE(dialog_.cancellable);
        EXPECT_TRUE(std::filesystem::is_empty(data_));
        EXPECT_FALSE(sim_->File("newddb.tw4ddb"));
    }
    clock_.OnPump(nullptr);

    dialog_.cancel = false;
    ftp_->SetTimeouts(20);
    ASSERT_TRUE(ftp_->Connect());
    std::filesystem::resize_file(large, (uint64_t(256) << 20) + 1);
    EXPECT_FALSE(Run(TransferKind::DriverDatabase, large).completed);
    EXPECT_EQ(dialog_.messages,
              std::vector<std::string>{large + " is larger than the 256 MiB a Tarnwick can hold. Nothing was uploaded."});
    EXPECT_EQ(FtpCommands("STOR newddb.tw4ddb.tmp"), 2u);  // the two stalled ones
    EXPECT_TRUE(std::filesystem::is_empty(data_));
}

}  // namespace
