#pragma once
// The simulated controller's links: a TCP listener on a loopback address
// (one thread per connection, all sharing one SimController) and a
// pseudo-terminal whose slave side it keeps open in raw mode.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SimController.h"
#include "SimFrameReader.h"

namespace ferrolyn::sim {

struct SimServerOptions {
    std::string address = "127.0.0.2";  // must lie in 127.0.0.0/8
    uint16_t port = kCommandPort;
    bool tcp = true;
    bool pty = false;
    int serialBaud = 0;  // pace every serial reply at this rate (0: no pacing)
};

class SimServer {
public:
    SimServer(SimController& controller, SimServerOptions options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts the threads; throws SimError (nothing left running).
    void Start();
    // Closes every link and joins every thread. Safe to call twice.
    void Stop();
    bool Running() const { return running_; }
    // Pace every serial reply at this rate from now on (0: no pacing).
    void SetSerialBaud(int baud) { serialBaud_ = baud; }

    // The slave path of the pseudo-terminal ("" without one). A hang-up
    // fault replaces the pseudo-terminal, so the path changes after it.
    std::string PtyPath() const;
    int PtyGeneration() const;
    // Number of TCP connections accepted so far.
    int ConnectionsAccepted() const { return connections_; }

private:
    struct Conn {
        int fd = -1;
        int id = 0;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    struct Pty {
        int master = -1;
        int slave = -1;
        std::string path;
    };

    void AcceptLoop();
    void ConnectionLoop(Conn* conn);
    void PtyLoop();
    void OpenPty(Pty& pty);
    void ClosePty(Pty& pty);
    // The listening socket, the pty and the wake-up descriptor.
    void CloseEndpoints();
    void ReapConnections(bool all);
    // Serves the frames of one read; false when the link must be dropped.
    bool Serve(LinkKind link, int connId, int fd, SimFrameReader& reader, std::string_view bytes);
    bool WriteAll(int fd, std::string_view bytes, int baud);
    bool Sleep(int ms);

    SimController& ctl_;
    SimServerOptions opt_;
    std::atomic<int> serialBaud_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    int listenFd_ = -1;
    std::thread acceptThread_;
    std::thread ptyThread_;
    std::mutex connMu_;
    std::list<std::unique_ptr<Conn>> conns_;
    std::atomic<int> connections_{0};
    mutable std::mutex ptyMu_;
    Pty pty_;
    int ptyGeneration_ = 0;
};

}  // namespace ferrolyn::sim
