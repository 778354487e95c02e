#pragma once
// The accepted TCP connections of one of the simulator's listeners: one
// thread each, reaped as they finish and all joined at the end.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ferrolyn::sim {

class SimConnections {
public:
    // Serves one connection until it ends; the descriptor is closed afterwards.
    using Serve = std::function<void(int fd, int id)>;

    ~SimConnections() { Reap(true); }

    // Accepts on listenFd until wakeFd becomes readable (or poll fails),
    // checking in slices of sliceMs; each connection runs `serve` on its own thread.
    void AcceptLoop(int listenFd, int wakeFd, int sliceMs, const Serve& serve);
    // Joins the finished threads, or all of them.
    void Reap(bool all);
    int Accepted() const { return accepted_; }

private:
    struct Conn {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::mutex mu_;
    std::list<std::unique_ptr<Conn>> conns_;
    std::atomic<int> accepted_{0};
};

}  // namespace ferrolyn::sim
