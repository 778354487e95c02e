// The FTP session itself against the simulated controller's file server:
// what a caller gets back when the server's data connection is slow to come.
#include <gtest/gtest.h>

#include <string>

#include "SimFtpFixture.h"

namespace ferrolyn::test {
namespace {

class FtpSession : public SimFtpFixture {};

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

}  // namespace
}  // namespace ferrolyn::test
