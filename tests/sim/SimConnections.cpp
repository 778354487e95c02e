/*
 * Runs the accept loop of one listener and gives each accepted socket its own thread, which serves
 * the socket, closes it and marks itself done. Finished threads are joined on each pass through
 * the loop, and the destructor joins every thread that is left.
 */
#include "SimConnections.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ferrolyn::sim {

void SimConnections::AcceptLoop(int listenFd, int wakeFd, int sliceMs, const Serve& serve) {
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // The poll times out every sliceMs, so finished threads are reaped even while no client
        // connects; a readable wake descriptor ends the loop.
        int r = poll(p, 2, sliceMs);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents) break;
        Reap(false);
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        const int id = ++accepted_;
        auto conn = std::make_unique<Conn>();
        Conn* raw = conn.get();
        // The thread is assigned while the lock is held, so Reap never sees a Conn whose thread
        // does not yet exist.
        std::lock_guard lock(mu_);
        conns_.push_back(std::move(conn));
        raw->thread = std::thread([raw, fd, id, serve] {
            serve(fd, id);
            close(fd);
            // done is set only after close, so a reaped thread has already released its socket.
            raw->done = true;
        });
    }
}

void SimConnections::Reap(bool all) {
    std::list<std::unique_ptr<Conn>> finished;
    {
        std::lock_guard lock(mu_);
        for (auto it = conns_.begin(); it != conns_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable()) c->thread.join();
}

}  // namespace ferrolyn::sim
