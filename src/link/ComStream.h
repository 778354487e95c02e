#pragma once
// A byte stream to a controller: a serial port or a TCP connection. It keeps
// the status of its last operation, which the protocols, the status texts and
// every caller that reports a link failure read. Failures are reported by
// status, never by exceptions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace ferrolyn {

enum CommStatus : int {
    kCommOk = 0,
    kCommNotOpen = 1,         // port not opened, connection not made
    kCommTransmitError = 2,   // command could not be framed or sent as asked
    kCommParityError = 3,     // texts only; nothing sets 3..5
    kCommFramingError = 4,
    kCommOverrunError = 5,
    kCommReceiveError = 6,    // read or write failed
    kCommTimeout = 7,         // no data within the time-out
    kCommRejected = 8,        // the controller answered "NO" and a number
    kCommProtocolError = 9,   // bad frame, bad check byte, reply too long
    kCommDropped = 10,        // the connection was closed or reset
};

// Read() terminator that asks for a byte count instead of a terminator byte.
constexpr int kNoTerminator = -1;

class ComStream {
public:
    virtual ~ComStream() = default;
    ComStream(const ComStream&) = delete;
    ComStream& operator=(const ComStream&) = delete;

    // Writes all bytes; false on failure (the status says why).
    virtual bool Write(std::string_view bytes) = 0;

    // With a terminator 0..255: reads until that byte (included in the count)
    // and fails with status 9 when maximum bytes came without it. With
    // kNoTerminator: reads up to maximum bytes (the serial port waits for all
    // of them, a TCP stream returns what one receive gives). Returns the
    // number of bytes delivered, 0 on failure.
    virtual std::size_t Read(char* buffer, std::size_t maximum, int terminator) = 0;

    // Reads end by this clock reading at the latest, however their bytes
    // trickle in, until it is lifted: a peer that sends a byte now and then
    // and never ends its frame must not hold a command for ever. Each wait
    // keeps its own shorter bound as well.
    static constexpr int64_t kNoDeadline = INT64_MAX;
    void SetReadDeadline(int64_t ms) { readDeadlineMs_ = ms; }
    int64_t GetReadDeadline() const { return readDeadlineMs_; }
    // How long `bytes` take on the line at its speed; 0 where the line sets
    // no pace of its own.
    virtual int64_t LineTimeMs(std::size_t /*bytes*/) const { return 0; }

    // Hooks around the writing of one frame; both streams leave them empty.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}

    // One line for the status bar.
    virtual std::string Describe(int address) const = 0;
    virtual bool IsNetwork() const { return false; }
    virtual int GetDataBits() const = 0;
    // Effective on TCP only.
    virtual void SetReceiveTimeout(int seconds) = 0;

    // Throws away input that arrived before the next command, so a late reply
    // to an earlier command is never read as the answer to the next one.
    // Returns how many bytes went (at least 1 when any did).
    virtual std::size_t DiscardInput() = 0;
    // Acknowledges what was received at once, so a peer that holds a small
    // frame back until then sends it now.
    virtual void AcknowledgeNow() {}
    // Bytes already read from the line but not yet delivered.
    virtual bool HasBufferedInput() const { return false; }
    // Whether input may be waiting: false only when the stream knows there
    // is none (nothing buffered, and the line was read to its end a moment
    // ago), so a look would find nothing.
    virtual bool InputMayWait() const { return true; }
    // How long a reply may take to start arriving.
    virtual int ReplyTimeoutMs() const = 0;
    // The clock the stream's waits run on.
    virtual Clock& GetClock() const = 0;
    // Releases the port or connection; the stream stays, disabled.
    virtual void Close() = 0;

    // "<context> - <status text>", context defaulting to "Communications
    // error on port <n>": what the caller shows the user about the last
    // failure.
    std::string ErrorText(std::string_view context = {}) const;

    int GetStatus() const { return status_; }
    void SetStatus(int status) { status_ = status; }
    bool IsEnabled() const { return enabled_ != 0; }
    int GetPortNumber() const { return portNumber_; }

protected:
    explicit ComStream(int portNumber) : portNumber_(portNumber) {}

    int status_ = kCommNotOpen;
    int enabled_ = 0;
    int portNumber_ = 0;
    int64_t readDeadlineMs_ = kNoDeadline;
};

// Bounds a stream's reads for a scope; an outer bound that ends sooner
// stays.
class ReadDeadlineScope {
public:
    ReadDeadlineScope(ComStream& stream, int64_t ms) : stream_(stream), outer_(stream.GetReadDeadline()) {
        stream_.SetReadDeadline(std::min(ms, outer_));
    }
    ~ReadDeadlineScope() { stream_.SetReadDeadline(outer_); }
    ReadDeadlineScope(const ReadDeadlineScope&) = delete;
    ReadDeadlineScope& operator=(const ReadDeadlineScope&) = delete;

private:
    ComStream& stream_;
    int64_t outer_;
};

}  // namespace ferrolyn
