// The FTP session itself against the simulated controller's file server:
// what a caller gets back when the server's data connection is slow to come,
// and how every operation ends when the server stops taking part.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "SilentPort.h"
#include "SimFtpFixture.h"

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
        return {
            {"a file that stops after 3000 bytes", DataFault(sim::FaultKind::Stall, "RETR held.txt", 3000), read},
            {"a listing that never comes", DataFault(sim::FaultKind::Stall, "LIST*"), list},
            {"a data connection never made", DataFault(sim::FaultKind::NoDial, "LIST*"), list},
            {"an upload the server stops reading", DataFault(sim::FaultKind::Stall, "STOR up.bin", 5000), upload},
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
TEST_F(FtpSession, EveryStallEndsAsTimedOut) {
    StartSim(42, false);
    ftp_->SetTimeouts(1);
    for (const Stall& c : Stalls()) {
        SCOPED_TRACE(c.name);
        if (!ftp_->IsConnected()) {
            ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        }
        sim_->FileStore().AddFault(c.fault);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.op(*ftp_));
        EXPECT_EQ(ftp_->LastFailure(), FtpFailure::TimedOut) << ftp_->LastError();
        EXPECT_LE(Since(start), 1000 + 2000);
    }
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
        EXPECT_FALSE(c.op(*ftp_));
        const int64_t ended = Since(start);
        ASSERT_GE(cancelledAt, 0) << "the wait never pumped";
        EXPECT_LT(ended - cancelledAt, 1000);
        if (c.fault.kind != sim::FaultKind::Silence) {
            EXPECT_EQ(ftp_->LastFailure(), FtpFailure::Cancelled);
        }
    }
    clock_.OnPump(nullptr);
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
