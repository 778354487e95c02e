#include "link/CTimeoutSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/FdWait.h"

namespace ferrolyn {
namespace {

// Marks the socket busy for the length of one waiting call; a call made from
// the message pump while another waits fails at once.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : busy_(busy), owner_(!busy) { busy_ = true; }
    ~BusyGuard() {
        if (owner_) busy_ = false;
    }
    bool Acquired() const { return owner_; }

private:
    bool& busy_;
    bool owner_;
};

bool Resolve(const std::string& host, unsigned port, sockaddr_in& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    addr.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

}  // namespace

CTimeoutSocket::CTimeoutSocket(Clock& clock) : clock_(clock) {}

CTimeoutSocket::~CTimeoutSocket() { Close(); }

void CTimeoutSocket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    closed_ = true;
}

bool CTimeoutSocket::Connect(const std::string& host, unsigned port) {
    BusyGuard guard(busy_);
    if (!guard.Acquired()) {
        lastError_ = EINPROGRESS;
        return false;
    }
    Close();
    sockaddr_in addr;
    if (port > 0xFFFF || !Resolve(host, port, addr)) {
        lastError_ = EHOSTUNREACH;
        return false;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        lastError_ = errno;
        return false;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return Connected();
    if (errno != EINPROGRESS && errno != EAGAIN) {
        lastError_ = errno;
        Close();
        return false;
    }
    const int64_t deadline = clock_.NowMs() + (int64_t(connectTimeout_) + 1) * 1000;
    switch (WaitForFd(fd_, POLLOUT, deadline, clock_, true)) {
        case WaitResult::Timeout: lastError_ = ETIMEDOUT; Close(); return false;
        case WaitResult::Failed: lastError_ = errno ? errno : EBADF; Close(); return false;
        case WaitResult::Ready: break;
    }
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    if (error != 0) {
        lastError_ = error;
        Close();
        return false;
    }
    return Connected();
}

bool CTimeoutSocket::Connected() {
    // From here on receives block for one slice at a time and every other
    // call asks not to block.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    // Every command is one frame waiting for its reply: a frame that goes
    // out in two sends (a full socket) must not wait for the peer's
    // acknowledgement of the first part.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sliceTimeoutMs_ = -1;
    closed_ = false;
    return true;
}

long CTimeoutSocket::Receive(void* buffer, std::size_t length, int64_t notAfterMs) {
    BusyGuard guard(busy_);
    if (!guard.Acquired()) {
        lastError_ = EINPROGRESS;
        return -1;
    }
    if (fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    // The socket blocks in recv for one slice at a time (SO_RCVTIMEO): a
    // reply costs one call, as it would for the plainest client.
    receiveStartMs_ = clock_.NowMs();
    SliceWait wait(clock_, std::min(receiveStartMs_ + (int64_t(receiveTimeout_) + 1) * 1000, notAfterMs),
                   receiveStartMs_);
    for (;;) {
        if (fd_ < 0) {
            lastError_ = ENOTCONN;
            return -1;
        }
        const int sliceMs = wait.Begin();
        if (sliceMs > 0) SetSliceTimeout(sliceMs);
        const ssize_t n = ::recv(fd_, buffer, length, sliceMs > 0 ? 0 : MSG_DONTWAIT);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) {
            closed_ = true;
            return 0;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait.Continue(true)) {
                lastError_ = ETIMEDOUT;
                return -1;
            }
            continue;
        }
        lastError_ = errno;
        if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN) closed_ = true;
        return -1;
    }
}

void CTimeoutSocket::SetSliceTimeout(int ms) {
    if (ms == sliceTimeoutMs_) return;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0) sliceTimeoutMs_ = ms;
}

bool CTimeoutSocket::Send(const void* bytes, std::size_t length) {
    BusyGuard guard(busy_);
    if (!guard.Acquired()) {
        lastError_ = EINPROGRESS;
        return false;
    }
    if (fd_ < 0) {
        lastError_ = ENOTCONN;
        return false;
    }
    const auto* p = static_cast<const char*>(bytes);
    std::size_t done = 0;
    // The deadline counts from the first time the socket is full, so a send
    // that goes at once never looks at the clock, and a peer that takes a
    // byte now and then cannot hold the send longer.
    int64_t deadline = -1;
    while (done < length) {
        const ssize_t n = ::send(fd_, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN) closed_ = true;
            return false;
        }
        if (deadline < 0) deadline = clock_.NowMs() + (int64_t(receiveTimeout_) + 1) * 1000;
        switch (WaitForFd(fd_, POLLOUT, deadline, clock_, true)) {
            case WaitResult::Timeout: lastError_ = ETIMEDOUT; return false;
            case WaitResult::Failed: lastError_ = fd_ < 0 ? ENOTCONN : errno; return false;
            case WaitResult::Ready: break;
        }
    }
    return true;
}

std::size_t CTimeoutSocket::DiscardPending() {
    if (fd_ < 0 || busy_) return 0;
    // A look costs less than a read that finds nothing, and nothing is the
    // usual answer.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) == 0) return 0;
    char scrap[4096];
    std::size_t dropped = 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) {
            dropped += static_cast<std::size_t>(n);
            // A peer that never stops sending must not hold the caller here.
            if (dropped >= (std::size_t{1} << 20)) return dropped;
            continue;
        }
        if (n == 0) {
            closed_ = true;
            return dropped;
        }
        if (errno == EINTR) continue;
        if (errno == ECONNRESET || errno == EPIPE || errno == ENOTCONN) closed_ = true;
        return dropped;
    }
}

void CTimeoutSocket::AcknowledgeNow() {
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

void CTimeoutSocket::CheckPeerClosed() {
    if (fd_ < 0 || closed_) return;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) closed_ = true;
}

}  // namespace ferrolyn
