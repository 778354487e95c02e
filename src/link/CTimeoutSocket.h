#pragma once
// A TCP socket whose connect and receive give up after fixed deadlines instead
// of waiting for ever. While it waits it polls in short slices and pumps the
// window messages between them, so the program stays responsive. Sends never
// raise SIGPIPE.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace ferrolyn {

class CTimeoutSocket {
public:
    static constexpr int kDefaultConnectTimeout = 10;
    static constexpr int kDefaultReceiveTimeout = 5;

    explicit CTimeoutSocket(Clock& clock);
    ~CTimeoutSocket();
    CTimeoutSocket(const CTimeoutSocket&) = delete;
    CTimeoutSocket& operator=(const CTimeoutSocket&) = delete;

    // Connects to a dotted IPv4 address (or a host name) within the connect
    // time-out plus one second. False on failure; LastError() tells why.
    bool Connect(const std::string& host, unsigned port);

    // Waits up to the receive time-out plus one second for data, and never
    // past the clock reading notAfterMs. Returns the number of bytes (at
    // most length), 0 when the peer closed the connection, -1 on failure:
    // LastError() is ETIMEDOUT for the deadline, EINPROGRESS for a call made
    // while another one waits, else the socket's error.
    long Receive(void* buffer, std::size_t length, int64_t notAfterMs = INT64_MAX);
    // When the last Receive began waiting: no later than its data came.
    int64_t LastReceiveStartMs() const { return receiveStartMs_; }

    // Sends every byte, waiting (and pumping) while the socket is full, up to
    // the receive time-out plus one second from the first wait, however the
    // peer takes the bytes meanwhile. Returns false on failure.
    bool Send(const void* bytes, std::size_t length);

    // Reads whatever has already arrived without waiting and throws it away;
    // notices an orderly close or reset on the way. Returns the bytes dropped.
    std::size_t DiscardPending();

    // False before the connect and once the peer has closed or reset it.
    bool IsConnected() const { return !closed_; }
    void SetReceiveTimeout(int seconds) { receiveTimeout_ = seconds; }
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    int GetReceiveTimeout() const { return receiveTimeout_; }
    int LastError() const { return lastError_; }
    void Close();

    // Notices, without reading, a close or reset that has already arrived.
    void CheckPeerClosed();
    // Sends a delayed acknowledgement now (TCP_QUICKACK).
    void AcknowledgeNow();

private:
    bool Connected();
    void SetSliceTimeout(int ms);

    Clock& clock_;
    int fd_ = -1;
    int connectTimeout_ = kDefaultConnectTimeout;
    int receiveTimeout_ = kDefaultReceiveTimeout;
    bool closed_ = true;
    bool busy_ = false;
    int lastError_ = 0;
    int64_t receiveStartMs_ = 0;
    int sliceTimeoutMs_ = -1;
};

}  // namespace ferrolyn
