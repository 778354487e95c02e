#pragma once
// The simulated controller's links: a TCP listener on a loopback address
// (one thread per connection, all sharing one SimController) and a
// pseudo-terminal whose slave side it keeps open in raw mode.
//
// With a serial rate set, the pseudo-terminal behaves as a line at that rate
// in both directions (10 bits a byte): a byte the tool writes reaches the
// interpreter only once the line has carried it, after the byte before it,
// and every reply byte leaves when the line has finished sending it. Both
// run on absolute schedules, so waking late never adds up over a transfer.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SimConnections.h"
#include "SimController.h"
#include "SimFrameReader.h"

namespace ferrolyn::sim {

struct SimServerOptions {
    std::string address = "127.0.0.2";  // must lie in 127.0.0.0/8
    uint16_t port = kCommandPort;
    bool tcp = true;
    bool pty = false;
    int serialBaud = 0;  // run the pseudo-terminal as a line at this rate (0: no pacing)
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
    // Run the pseudo-terminal as a line at this rate from now on (0: no pacing).
    void SetSerialBaud(int baud) { serialBaud_ = baud; }

    // The slave path of the pseudo-terminal ("" without one). A hang-up
    // fault replaces the pseudo-terminal, so the path changes after it.
    std::string PtyPath() const;
    int PtyGeneration() const;
    // Number of TCP connections accepted so far.
    int ConnectionsAccepted() const { return connections_.Accepted(); }

private:
    struct Pty {
        int master = -1;
        int slave = -1;
        std::string path;
    };
    using TimePoint = std::chrono::steady_clock::time_point;
    // The timing of one paced serial line, kept by the thread serving it.
    struct Line {
        std::deque<std::pair<char, TimePoint>> arriving;  // read, not yet carried to us
        TimePoint inFree{};   // when the last byte read has finished arriving
        TimePoint outFree{};  // when the last byte written has finished leaving
        // Stamps bytes just read from the tool with the time the line delivers them.
        void Receive(std::string_view bytes, int baud, TimePoint now);
        // Takes the bytes the line has delivered by now.
        std::string Delivered(TimePoint now);
    };

    void ConnectionLoop(int fd, int id);
    void PtyLoop();
    void OpenPty(Pty& pty);
    void ClosePty(Pty& pty);
    // The listening socket, the pty and the wake-up descriptor.
    void CloseEndpoints();
    // Serves the frames of one read; false when the link must be dropped.
    bool Serve(LinkKind link, int connId, int fd, SimFrameReader& reader, std::string_view bytes,
               Line* line = nullptr);
    // A paced write on a line also keeps reading what the tool sends meanwhile.
    bool WriteAll(int fd, std::string_view bytes, int baud, Line* line);
    bool Sleep(int ms);
    // Waits until `due` (at most one poll slice) or until fd (< 0: none) has
    // something: the fd's revents, 0 when the time came, -1 when stopping.
    // Precise: the last moments are spun, not slept.
    int PollUntil(int fd, TimePoint due, bool precise = false);

    SimController& ctl_;
    SimServerOptions opt_;
    std::atomic<int> serialBaud_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    int listenFd_ = -1;
    std::thread acceptThread_;
    std::thread ptyThread_;
    SimConnections connections_;
    mutable std::mutex ptyMu_;
    Pty pty_;
    int ptyGeneration_ = 0;
};

}  // namespace ferrolyn::sim
