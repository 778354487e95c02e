#pragma once
// A simulated controller with its file server on 127.0.31.n:2121, an FTP
// session to it, a fake clock (whose pumps a test can act on), a recording
// dialog whose Cancel the session obeys, and a data folder: what the
// transfer workers run against in tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FakeTransferDialog.h"
#include "PumpingClock.h"
#include "Sandbox.h"
#include "sim/Simulator.h"
#include "transfer/FtpClient.h"

namespace ferrolyn::test {

class SimFtpFixture : public ::testing::Test {
protected:
    static constexpr unsigned kPort = 2121;

    void StartSim(int n, bool loadTemplate) {
        sim::SimulatorOptions o;
        o.address = "127.0.31." + std::to_string(n);
        o.ftp = true;
        o.ftpPort = kPort;
        o.loadTemplate = loadTemplate;
        sim_ = std::make_unique<sim::Simulator>(o);
        sim_->Start();
        data_ = folder_.root + "/data/";
        std::filesystem::create_directories(data_);
        ftp_ = std::make_unique<FtpClient>(o.address, kPort, clock_, [this] { return dialog_.cancel; });
        ftp_->SetTimeouts(5);
        ASSERT_TRUE(ftp_->Connect()) << ftp_->LastError();
        ctx_ = std::make_unique<TransferContext>(TransferContext{*ftp_, dialog_, clock_, data_, nullptr});
    }
    // How many commands starting with `prefix` the file server was sent.
    size_t FtpCommands(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& e : sim_->Controller().Transcript())
            n += e.link == sim::LinkKind::Ftp && e.dir == sim::Direction::In && e.text.rfind(prefix, 0) == 0;
        return n;
    }

    Sandbox folder_{"transfer"};
    std::unique_ptr<sim::Simulator> sim_;
    PumpingClock<FakeClock> clock_;
    FakeTransferDialog dialog_;
    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<TransferContext> ctx_;
    std::string data_;
};

}  // namespace ferrolyn::test
