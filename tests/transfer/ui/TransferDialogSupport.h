#pragma once
// What the file-transfer dialog's window tests share: a request, the
// services that point the dialog at the simulated controller's file server,
// a real-time clock and a look at what the file server was sent.
#include <chrono>
#include <cstdint>
#include <string>

#include "FileServerBench.h"
#include "base/Startup.h"
#include "sim/Simulator.h"
#include "transfer/ui/CFileTransferDlg.h"

namespace ferrolyn::test {

inline TransferRequest Request(TransferKind kind, TransferDirection direction, const std::string& path = {},
                               const std::string& address = "127.0.32.1") {
    TransferRequest r;
    r.kind = kind;
    r.direction = direction;
    r.controllerAddress = address;
    r.localPath = path;
    return r;
}

inline TransferServices SimServices(Clock& clock) {
    TransferServices services(clock);
    services.dataFolder = DataFolderPath;
    services.ftpPort = kTestFtpPort;
    services.ftpTimeoutSeconds = 5;
    return services;
}

inline int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the file server was sent a command starting with `prefix`.
inline bool Sent(sim::Simulator& sim, const std::string& prefix) {
    for (const auto& e : sim.Controller().Transcript())
        if (e.link == sim::LinkKind::Ftp && e.dir == sim::Direction::In && e.text.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace ferrolyn::test
