#pragma once
// Small peers for the link tests: a pseudo-terminal pair whose far end the
// test drives, and a loopback TCP listener on an ephemeral port whose peer
// runs in a thread. Nothing here reaches beyond 127.0.0.0/8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Profile.h"

namespace ferrolyn::test {

// Reads from fd until `count` bytes came or `waitMs` of silence passed.
inline std::string ReadSome(int fd, std::size_t count, int waitMs = 2000) {
    std::string out;
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Reads until the byte `last` arrives (included) or `waitMs` of silence.
inline std::string ReadThrough(int fd, char last, int waitMs = 2000) {
    std::string out;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) break;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        out += c;
        if (c == last) break;
    }
    return out;
}

inline void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0) return;
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A pseudo-terminal: the code under test opens the slave as a COM port, the
// test plays the controller on the master.
class PtyPair {
public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
        slave_ = name;
    }
    ~PtyPair() {
        if (master_ >= 0) ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slave_; }
    void Write(const std::string& bytes) const { WriteAll(master_, bytes); }
    std::string Read(std::size_t count, int waitMs = 2000) const { return ReadSome(master_, count, waitMs); }
    // Hangs up the line as a pulled cable would.
    void CloseMaster() {
        ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slave_;
};

// Points COM n of `profile` at a device.
inline void MapComPort(Profile& profile, int n, const std::string& device) {
    profile.WriteString("COM" + std::to_string(n), "Device", device);
}

// A listening socket on a loopback address and an ephemeral port; the peer
// runs in a thread and gets the accepted connection.
class LoopbackPeer {
public:
    explicit LoopbackPeer(const char* address = "127.0.0.1", int backlog = 4, unsigned port = 0) : address_(address) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address, &addr.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~LoopbackPeer() {
        WakeAccept();
        Join();
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Runs `peer` in a thread on the first accepted connection, which is
    // closed when the peer returns.
    void Serve(std::function<void(int)> peer) {
        thread_ = std::thread([this, peer = std::move(peer)] {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            peer(c);
            ::close(c);
        });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    unsigned Port() const { return port_; }
    const std::string& Address() const { return address_; }
    int ListenFd() const { return fd_; }

private:
    // Ends a peer still waiting in accept, unless a connection is queued for it.
    void WakeAccept() {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ >= 0 && ::poll(&p, 1, 0) == 0) ::shutdown(fd_, SHUT_RDWR);
    }

    std::string address_;
    int fd_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

// Milliseconds of real time since construction.
class Stopwatch {
public:
    int64_t Ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ferrolyn::test
