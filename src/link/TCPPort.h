#pragma once
// The byte stream over one TCP connection to a controller (port 7734 for
// commands; the transfer dialog also probes port 21 with it). It connects
// once, in its constructor, and never reconnects: after the peer closes the
// connection the stream reports status 10 and stays disabled.
#include <cstdint>
#include <string>

#include "link/CTimeoutSocket.h"
#include "link/ComStream.h"

namespace ferrolyn {

constexpr unsigned kControllerTcpPort = 7734;

class TCPPort : public ComStream {
public:
    static constexpr int kReceiveTimeoutAfterConnect = 3;
    // A peer that answered this recently is taken to be there still: the
    // write skips its look for a close, and a close in that moment shows at
    // the next read instead (the same status, one step later).
    static constexpr int64_t kFreshReplyMs = 100;
    static constexpr int64_t kReadToEndMs = 1;

    // Connects within 11 seconds; test IsEnabled() afterwards (status 1 and
    // disabled on failure).
    TCPPort(const std::string& host, unsigned tcpPort, Clock& clock);

    bool Write(std::string_view bytes) override;
    std::size_t Read(char* buffer, std::size_t maximum, int terminator) override;
    // "TCP/IP: 10.0.0.5:7734", or "Comm Not Enabled".
    std::string Describe(int address) const override;
    bool IsNetwork() const override { return true; }
    int GetDataBits() const override { return 8; }
    void SetReceiveTimeout(int seconds) override { socket_.SetReceiveTimeout(seconds); }
    std::size_t DiscardInput() override;
    bool HasBufferedInput() const override { return inPos_ != inLen_; }
    // A receive that ended within kReadToEndMs took what the socket held;
    // what arrives later is found by the next look or the run's last one.
    bool InputMayWait() const override { return inPos_ != inLen_ || clock_.NowMs() - lastFillEndMs_ > kReadToEndMs; }
    void AcknowledgeNow() override { socket_.AcknowledgeNow(); }
    int ReplyTimeoutMs() const override { return (socket_.GetReceiveTimeout() + 1) * 1000; }
    Clock& GetClock() const override { return clock_; }
    void Close() override;

    const std::string& GetHost() const { return host_; }
    CTimeoutSocket& GetSocket() { return socket_; }

private:
    // Refills the input buffer; false with the status set on failure.
    bool Fill();
    void Dropped();

    Clock& clock_;
    CTimeoutSocket socket_;
    std::string host_;
    char in_[4096];
    std::size_t inPos_ = 0;
    std::size_t inLen_ = 0;
    bool justDrained_ = false;
    int64_t lastReplyMs_ = 0;
    int64_t lastFillEndMs_ = -1000;
    bool replySinceWrite_ = false;
};

}  // namespace ferrolyn
