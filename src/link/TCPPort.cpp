#include "link/TCPPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferrolyn {

TCPPort::TCPPort(const std::string& host, unsigned tcpPort, Clock& clock)
    : ComStream(static_cast<int>(tcpPort)), clock_(clock), socket_(clock), host_(host) {
    if (socket_.Connect(host_, tcpPort)) {
        socket_.SetReceiveTimeout(kReceiveTimeoutAfterConnect);
        status_ = kCommOk;
        enabled_ = 1;
    } else {
        status_ = kCommNotOpen;
        enabled_ = 0;
    }
}

void TCPPort::Dropped() {
    status_ = kCommDropped;
    enabled_ = 0;
    inPos_ = inLen_ = 0;
}

void TCPPort::Close() {
    socket_.Close();
    if (enabled_) status_ = kCommNotOpen;
    enabled_ = 0;
    inPos_ = inLen_ = 0;
}

bool TCPPort::Write(std::string_view bytes) {
    if (!IsEnabled()) return false;
    // Right after DiscardInput the socket has just been read to the end, which
    // shows a close as well as a look would. Between quick exchanges the look
    // is a system call per command for a close the next read finds anyway.
    const bool freshReply = replySinceWrite_ && clock_.NowMs() - lastReplyMs_ < kFreshReplyMs;
    if (!justDrained_ && !freshReply) socket_.CheckPeerClosed();
    justDrained_ = false;
    replySinceWrite_ = false;
    if (!socket_.IsConnected()) {
        Dropped();
        return false;
    }
    if (!socket_.Send(bytes.data(), bytes.size())) {
        if (!socket_.IsConnected())
            Dropped();
        else
            status_ = kCommReceiveError;
        return false;
    }
    return true;
}

bool TCPPort::Fill() {
    justDrained_ = false;
    const long n = socket_.Receive(in_, sizeof in_, readDeadlineMs_);
    if (n > 0) {
        lastReplyMs_ = socket_.LastReceiveStartMs();
        lastFillEndMs_ = clock_.NowMs();
        replySinceWrite_ = true;
        inPos_ = 0;
        inLen_ = static_cast<std::size_t>(n);
        return true;
    }
    if (n == 0 || !socket_.IsConnected())
        Dropped();
    else if (socket_.LastError() == ETIMEDOUT)
        status_ = kCommTimeout;
    else
        status_ = kCommReceiveError;
    return false;
}

std::size_t TCPPort::Read(char* buffer, std::size_t maximum, int terminator) {
    if (!IsEnabled()) return 0;
    if (terminator < 0 || terminator > 255) {
        if (maximum == 0) return 0;
        if (inPos_ == inLen_ && !Fill()) return 0;
        const std::size_t n = std::min(maximum, inLen_ - inPos_);
        std::memcpy(buffer, in_ + inPos_, n);
        inPos_ += n;
        return n;
    }
    std::size_t n = 0;
    while (n < maximum) {
        // Each refill gets its own deadline: a slow reply is fine as long as
        // bytes keep coming, up to the read deadline.
        if (inPos_ == inLen_ && !Fill()) return 0;
        const std::size_t span = std::min(maximum - n, inLen_ - inPos_);
        const char* from = in_ + inPos_;
        const void* end = std::memchr(from, terminator, span);
        const std::size_t take = end ? static_cast<const char*>(end) - from + 1 : span;
        std::memcpy(buffer + n, from, take);
        inPos_ += take;
        n += take;
        if (end) return n;
    }
    status_ = kCommProtocolError;
    return 0;
}

std::size_t TCPPort::DiscardInput() {
    std::size_t n = inLen_ - inPos_;
    inPos_ = inLen_ = 0;
    if (IsEnabled()) n += socket_.DiscardPending();
    justDrained_ = true;
    return n;
}

std::string TCPPort::Describe(int) const {
    if (!IsEnabled()) return "Comm Not Enabled";
    return "TCP/IP: " + host_ + ":" + std::to_string(static_cast<unsigned>(portNumber_));
}

}  // namespace ferrolyn
