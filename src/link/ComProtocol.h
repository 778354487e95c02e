#pragma once
// A command protocol: frames and writes one command to a controller, then
// reads and checks one reply. It owns its byte stream. Commands and replies
// are UTF-8 text at this interface and Windows-1252 bytes on the wire.
#include <memory>
#include <string>
#include <string_view>

#include "link/ComStream.h"

namespace ferrolyn {

class ComProtocol {
public:
    virtual ~ComProtocol() = default;
    ComProtocol(const ComProtocol&) = delete;
    ComProtocol& operator=(const ComProtocol&) = delete;

    // Frames and writes one command. False when it was not written; the
    // status says why (2: the command is longer than a frame carries, holds a
    // control byte, or the
    // address is outside 1..99).
    virtual bool Send(std::string_view command) = 0;
    // Reads one reply: 0 with the reply text in `reply`, otherwise the failure
    // status (6, 7, 8, 9 or 10) and `reply` untouched.
    virtual int Receive(std::string& reply) = 0;

    // Receive time-out in seconds (effective on TCP only).
    void SetTimeout(int seconds) { stream_->SetReceiveTimeout(seconds); }
    int GetStatus() const { return stream_ ? stream_->GetStatus() : kCommNotOpen; }
    bool IsOpen() const { return stream_ && stream_->IsEnabled(); }
    // The station address every frame carries; only 1..99 is ever sent.
    // Kept while an exchange waits: a caller run by the wait's pump (another
    // document on the same line) must not move the exchange, nor the
    // commands its owner sends next, to another station. That caller's own
    // exchange is refused meanwhile anyway.
    void SetAddress(int address) {
        if (!Exchanging()) address_ = address;
    }
    int GetAddress() const { return address_; }
    // The stream's status-bar text for the current address.
    std::string Describe() const { return stream_ ? stream_->Describe(address_) : std::string(); }

    ComStream& GetStream() { return *stream_; }
    const ComStream& GetStream() const { return *stream_; }
    // Releases the port or connection; the object stays usable but offline.
    void Close() { stream_->Close(); }
    // The bytes of the last frame written (including a second write).
    const std::string& LastFrame() const { return frame_; }

protected:
    ComProtocol(std::unique_ptr<ComStream> stream, int address) : address_(address), stream_(std::move(stream)) {}
    // An exchange is under way and may be waiting on the line.
    virtual bool Exchanging() const { return false; }

    int address_;
    std::unique_ptr<ComStream> stream_;
    std::string frame_;
};

}  // namespace ferrolyn
