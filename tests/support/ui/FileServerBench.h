#pragma once
// A window test's controller with a file server: the simulated controller on
// its own loopback address, serving files on the tests' FTP port, and the
// program's own transfer dialog pointed at that port. Tests that use it link
// the simulator.
#include <memory>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "resources/CommandIds.h"
#include "frame/AppContext.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "transfer/ui/FileTransferRunner.h"

namespace ferrolyn::test {

// The file server's port in the tests: not the privileged 21.
inline constexpr unsigned kTestFtpPort = 2121;

// The simulated controller at address, serving files on the tests' port.
inline std::unique_ptr<sim::Simulator> StartFileServerAt(const std::string& address, bool loadTemplate = false) {
    sim::SimulatorOptions options;
    options.address = address;
    options.ftp = true;
    options.ftpPort = kTestFtpPort;
    options.loadTemplate = loadTemplate;
    auto sim = std::make_unique<sim::Simulator>(options);
    sim->Start();
    return sim;
}

// The same, with the program's transfer dialog pointed at it; null when the
// program does not run its own transfer dialog (FrameTestApp::realTransferRunner).
inline std::unique_ptr<sim::Simulator> StartFileServer(FrameTestApp& t, const std::string& address,
                                                       bool loadTemplate = false) {
    auto* runner = dynamic_cast<FileTransferRunner*>(t.app->Context().TransferRunner());
    if (!runner) return nullptr;
    runner->ftpPort = kTestFtpPort;
    runner->ftpTimeoutSeconds = 5;
    return StartFileServerAt(address, loadTemplate);
}

}  // namespace ferrolyn::test
