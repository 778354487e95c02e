// The FTP session itself against the simulated controller's file server:
// what a caller gets back when the server's data connection is slow to come,
// and how every operation ends when the server stops taking part.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "SilentPort.h"
#include "SimFtpFixture.h"
#include "transfer/TransferContext.h"

namespace ferrolyn::test {
namespace {

int64_t Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class FtpSession : public SimFtpFixture {
protected:
    // Ways a server stops taking part in a transfer, each with the
    // operation that meets it.
    struct Stall {
        const char* name;
        sim::Fault fault;
        std::function<bool(FtpClient&)> op;
    };
    static sim::Fault DataFault(sim::FaultKind kind, const char* pattern, int size = 0) {
        sim::Fault f = sim::Fault::Make(kind, pattern);
        f.size = size;
        return f;
    }
    std::vector<Stall> Stalls() {
        sim_->FileStore().SetFile("held.txt", std::string(100000, 'h'));
        auto read = [](FtpClient& ftp) {
            return ftp.Read("held.txt", [](const char*, size_t) { return true; });
        };
        auto list = [](FtpClient& ftp) {
            std::string listing;
            return ftp.List("LIST -al", listing);
        };
        // More than the loopback's buffers hold, so the sender does block.
        auto upload = [](FtpClient& ftp) {
            size_t left = size_t(64) << 20;
            return ftp.Write("up.bin", [&left](char* buffer, size_t max) {
                const size_t n = std::min(max, left);
                std::fill_n(buffer, n, 'u');
                left -= n;
                return n;
            });
        };
        auto smallUpload = [](FtpClient& ftp) { return ftp.WriteBytes("up.txt", std::string(5000, 'u')); };
        return {
            {"a file that stops after 3000 bytes", DataFault(sim::FaultKind::Stall, "RETR held.txt", 3000), read},
            {"a listing that never comes", DataFault(sim::FaultKind::Stall, "LIST*"), list},
            {"a data connection never made", DataFault(sim::FaultKind::NoDial, "LIST*"), list},
            {"an upload the server stops reading", DataFault(sim::FaultKind::Stall, "STOR up.bin", 5000), upload},
            // The server's closing reply, after every byte has moved.
            {"a whole file, its closing reply held back", DataFault(sim::FaultKind::Hold, "RETR held.txt"), read},
            {"a whole listing, its closing reply held back", DataFault(sim::FaultKind::Hold, "LIST*"), list},
            {"a whole upload, its closing reply held back", DataFault(sim::FaultKind::Hold, "STOR up.txt"),
             smallUpload},
        };
    }
};

// A controller across a network opens its data connection a moment after
// its 150 reply. Each transfer must then carry exactly what the server holds:
// an empty listing or file handed back as a success would let a firmware
// update pass an area that was never cleared, or a pull replace a file with
// nothing.
TEST_F(FtpSession, ADataConnectionThatComesAfterThe150CarriesEveryByte) {
    StartSim(40, false);
    std::string content(3000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = char('A' + i % 26);
    sim_->FileStore().SetFile("held.txt", content);

    // The library's slip came about once in a hundred transfers here, most
    // often with the connection a millisecond late: hence the many listings.
    for (int delayMs : {0, 1, 2}) {
        SCOPED_TRACE("data connection " + std::to_string(delayMs) + " ms after the 150");
        sim_->FileStore().SetDataDelayMs(delayMs);
        for (int i = 0; i < 150; ++i) {
            std::string listing;
            ASSERT_TRUE(ftp_->List("LIST", listing)) << ftp_->LastError() << " / " << ftp_->LastResponse();
            ASSERT_NE(listing.find("held.txt"), std::string::npos) << "listing " << i << ": " << listing;
            if (i % 10) continue;

            std::string read;
            ASSERT_TRUE(ftp_->Read("held.txt", [&](const char* d, size_t n) {
                read.append(d, n);
                return true;
            })) << ftp_->LastError();
            EXPECT_EQ(read, content);

            const std::string name = "up" + std::to_string(i) + ".txt";
            ASSERT_TRUE(ftp_->WriteBytes(name, content)) << ftp_->LastError();
            EXPECT_EQ(sim_->FileStore().File(name).value_or(""), content);
        }
    }
}

// A failed transfer says what failed, not a note the library makes about
// every data connection.
TEST_F(FtpSession, AFailedTransferGivesTheFailureNotANoteAboutTheDataConnection) {
    StartSim(41, false);
    sim_->FileStore().SetFile("held.txt", "x");
    sim_->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::NoData, "RETR held.txt"));
    std::string out;
    EXPECT_FALSE(ftp_->ReadSome("held.txt", 10, out));
    EXPECT_FALSE(ftp_->LastError().empty());
    EXPECT_EQ(ftp_->LastError().find("inet_ntop"), std::string::npos) << ftp_->LastError();
    EXPECT_EQ(ftp_->LastResponse().substr(0, 3), "425");

    // The session goes on.
    EXPECT_TRUE(ftp_->ReadSome("held.txt", 10, out)) << ftp_->LastError();
    EXPECT_EQ(out, "x");
}

// A transfer that stops moving ends as timed out once nothing has moved for
// the session's time-out, whichever way the server stopped.
// The session is then dropped, not ended with a QUIT: a server that has
// stopped answering would hold that too for another time-out.
TEST_F(FtpSession, EveryStallEndsAsTimedOut) {
    StartSim(42, false);
    ftp_->SetTimeouts(2);
    for (const Stall& c : Stalls()) {
        SCOPED_TRACE(c.name);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        sim_->FileStore().AddFault(c.fault);
        const size_t quits = FtpCommands("QUIT");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.op(*ftp_));
        ftp_->Disconnect();
        EXPECT_EQ(ftp_->LastFailure(), FtpFailure::TimedOut) << ftp_->LastError();
        EXPECT_LT(Since(start), 2000 + 1500);
        EXPECT_EQ(FtpCommands("QUIT"), quits);
    }
    // A session that ended well says goodbye.
    ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
    std::string listing;
    ASSERT_TRUE(ftp_->List("LIST", listing)) << ftp_->LastError();
    const size_t quits = FtpCommands("QUIT");
    ftp_->Disconnect();
    EXPECT_EQ(FtpCommands("QUIT"), quits + 1);
    // ... and does not wait for an answer that does not come.
    ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
    ASSERT_TRUE(ftp_->List("LIST", listing)) << ftp_->LastError();
    sim_->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "QUIT"));
    const auto start = std::chrono::steady_clock::now();
    ftp_->Disconnect();
    EXPECT_LT(Since(start), 1000);
    EXPECT_EQ(FtpCommands("QUIT"), quits + 2);
}

// Cancel ends the same stalls within a second, long before their time-out,
// and so it does a connect to a server that never answers.
TEST_F(FtpSession, CancelEndsAnyWaitWithinASecond) {
    StartSim(43, false);
    ftp_->SetTimeouts(20);
    std::vector<Stall> cases = Stalls();
    SilentPort silent("127.0.31.43");
    cases.push_back({"a connect nobody answers", sim::Fault{}, [&silent, this](FtpClient&) {
                         // The connect's deadline is on real time here; its pumps are the test's.
                         PumpingClock<SystemClock> real;
                         real.OnPump([this] { clock_.Pump(); });
                         FtpClient other("127.0.31.43", silent.Port(), real, [this] { return dialog_.cancel; });
                         const bool connected = other.Connect();
                         EXPECT_EQ(other.LastFailure(), FtpFailure::Cancelled);
                         return connected;
                     }});
    for (const Stall& c : cases) {
        SCOPED_TRACE(c.name);
        dialog_.cancel = false;
        // The last round's Cancel must not act on this round's connect.
        clock_.OnPump(nullptr);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        if (c.fault.kind != sim::FaultKind::Silence) sim_->FileStore().AddFault(c.fault);
        const auto start = std::chrono::steady_clock::now();
        int64_t cancelledAt = -1;
        clock_.OnPump([&] {
            if (cancelledAt < 0 && Since(start) >= 300) {
                cancelledAt = Since(start);
                dialog_.cancel = true;
            }
        });
        const size_t quits = FtpCommands("QUIT");
        EXPECT_FALSE(c.op(*ftp_));
        ftp_->Disconnect();
        const int64_t ended = Since(start);
        ASSERT_GE(cancelledAt, 0) << "the wait never pumped";
        EXPECT_LT(ended - cancelledAt, 1000);
        if (c.fault.kind != sim::FaultKind::Silence) {
            EXPECT_EQ(ftp_->LastFailure(), FtpFailure::Cancelled);
            EXPECT_EQ(FtpCommands("QUIT"), quits);
        }
    }
    clock_.OnPump(nullptr);
}

// A login the server stops answering, whether before its greeting or after
// a command, ends as timed out after the session's time-out, and within a
// second of Cancel.
TEST_F(FtpSession, ALoginThatStallsEndsAsTimedOutOrAtCancel) {
    StartSim(45, false);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no greeting", [this] { sim_->FileStore().SetNoGreeting(true); }},
        {"no reply to USER", [this] { sim_->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "USER*")); }},
        {"no reply to PASS", [this] { sim_->FileStore().AddFault(sim::Fault::Make(sim::FaultKind::Silence, "PASS*")); }},
    };
    for (const Case& c : cases) {
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (cancel ? ", and Cancel" : ""));
            sim_->FileStore().SetNoGreeting(false);
            sim_->FileStore().ClearFaults();
            c.arrange();
            dialog_.cancel = false;
            const auto start = std::chrono::steady_clock::now();
            clock_.OnPump([&] {
                if (cancel && Since(start) >= 300) dialog_.cancel = true;
            });
            FtpClient login("127.0.31.45", kPort, clock_, [this] { return dialog_.cancel; });
            login.SetTimeouts(2);
            EXPECT_FALSE(login.Connect());
            login.Disconnect();
            EXPECT_FALSE(login.IsConnected());
            if (cancel) {
                EXPECT_EQ(login.LastFailure(), FtpFailure::Cancelled) << login.LastError();
                EXPECT_LT(Since(start), 300 + 1000);
            } else {
                EXPECT_EQ(login.LastFailure(), FtpFailure::TimedOut) << login.LastError();
                EXPECT_LT(Since(start), 2000 + 1500);
            }
        }
    }
    clock_.OnPump(nullptr);
    sim_->FileStore().SetNoGreeting(false);
}

// A failure is told with the reply of the step that failed, or with none
// when that step drew none, never with the answer to an earlier command
// (the login's "257", a "200" to PORT or TYPE).
TEST_F(FtpSession, AFailureQuotesOnlyTheReplyOfTheFailedStep) {
    StartSim(46, false);
    sim_->FileStore().SetFile("a.txt", "a");
    auto read = [](FtpClient& ftp) { return ftp.Read("a.txt", [](const char*, size_t) { return true; }); };
    auto write = [](FtpClient& ftp) { return ftp.WriteBytes("b.txt", "b"); };
    auto rename = [](FtpClient& ftp) { return ftp.Rename("a.txt", "c.txt"); };
    auto readMissing = [](FtpClient& ftp) { return ftp.Read("Z\xFCrich.txt", [](const char*, size_t) { return true; }); };
    struct Case {
        const char* name;
        std::optional<sim::Fault> fault;
        std::function<bool(FtpClient&)> op;
        std::string refusal;
    } cases[] = {
        // The server answers in the controller's code page; the text is shown as such.
        {"a download of a missing file with a Windows-1252 name", std::nullopt, readMissing,
         "550 Z\xC3\xBCrich.txt: No such file or directory."},
        {"a download refused", sim::Fault::Refuse(550, "RETR a.txt"), read, "550 Refused by the simulated controller."},
        {"no data connection", sim::Fault::Make(sim::FaultKind::NoData, "RETR a.txt"), read,
         "425 Can't open data connection."},
        {"a rename refused", sim::Fault::Refuse(553, "RNTO c.txt"), rename, "553 Refused by the simulated controller."},
        {"the connection dropped at a download", sim::Fault::Make(sim::FaultKind::Drop, "RETR a.txt"), read, ""},
        {"the connection dropped at an upload", sim::Fault::Make(sim::FaultKind::Drop, "STOR b.txt"), write, ""},
        {"the connection dropped at a rename", sim::Fault::Make(sim::FaultKind::Drop, "RNTO c.txt"), rename, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        if (c.fault) sim_->FileStore().AddFault(*c.fault);
        EXPECT_FALSE(c.op(*ftp_));
        EXPECT_EQ(ftp_->LastFailure(), FtpFailure::Failed);
        EXPECT_EQ(ftp_->Refusal(), c.refusal);
        const std::string text = FailureText(*ftp_);
        EXPECT_EQ(text, c.refusal.empty() ? ftp_->LastError() : ftp_->LastError() + "\n" + c.refusal);
        EXPECT_EQ(FailureReason(*ftp_), c.refusal.empty() ? ftp_->LastError() : c.refusal);
        for (const char* stale : {"257", "200 ", "150 ", "220 ", "230 "}) EXPECT_EQ(text.find(stale), std::string::npos) << text;
        ftp_->Disconnect();
    }
}

// A reply or a listing without end is refused once it passes its cap or
// the time-out, and the session goes on afresh.
TEST_F(FtpSession, RepliesAndListingsBeyondTheirCapsAreRefused) {
    StartSim(44, false);
    ftp_->SetTimeouts(1);
    sim_->FileStore().SetFile("a.txt", "a");
    struct Case {
        const char* name;
        sim::Fault fault;
        bool rename;  // else a listing
        FtpFailure failure;
    } cases[] = {
        {"continuation lines in a stream", sim::Fault::Make(sim::FaultKind::Endless, "RNFR a.txt"), true,
         FtpFailure::Failed},
        {"continuation lines, one every 100 ms", sim::Fault::Late(100, "RNFR a.txt"), true, FtpFailure::TimedOut},
        {"a listing without end", sim::Fault::Make(sim::FaultKind::Endless, "LIST*"), false, FtpFailure::TooLarge},
    };
    cases[1].fault.kind = sim::FaultKind::Endless;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        sim_->FileStore().AddFault(c.fault);
        const auto start = std::chrono::steady_clock::now();
        std::string listing;
        EXPECT_FALSE(c.rename ? ftp_->Rename("a.txt", "b.txt") : ftp_->List("LIST", listing));
        EXPECT_EQ(ftp_->LastFailure(), c.failure) << ftp_->LastError();
        EXPECT_LE(Since(start), 1000 + 2000);
        EXPECT_LE(listing.size(), FtpClient::kMaxListing);
        EXPECT_TRUE(ftp_->List("LIST", listing)) << ftp_->LastError();
        EXPECT_NE(listing.find("a.txt"), std::string::npos);
    }
}

}  // namespace
}  // namespace ferrolyn::test
