#pragma once
// The terminal framing: "*" A1 A2 command CR LF, answered by "*" A1 A2 text
// CR LF. It is also the base of the minicomputer framing, which changes only
// the start and end bytes and adds a check byte.
#include <string>

#include "link/PortState.h"
#include "link/TarnProtocol.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace ferrolyn {

class TerminalProtocol : public TarnProtocol {
public:
    // A frame holds 1024 bytes: 1017 bytes of command text with the framing.
    static constexpr std::size_t kFrameCapacity = 1024;
    static constexpr std::size_t kMaxCommand = 1017;
    // Longest reply, terminator included; also the most bytes skipped while
    // looking for the start of a reply.
    static constexpr std::size_t kMaxReply = 4096;

    // Serial: COM n (its device from `profile`) with the given settings
    // (none: the port keeps its own), address 1.
    TerminalProtocol(int comNumber, const PortState* state, int mode, const Profile& profile, Clock& clock);
    // Network: TCP to host:port.
    TerminalProtocol(const std::string& host, unsigned tcpPort, int mode, int address, Clock& clock);
    // Over a stream made elsewhere.
    TerminalProtocol(std::unique_ptr<ComStream> stream, int mode, int address);

    bool Send(std::string_view command) override;
    int Receive(std::string& reply) override;
    int ReceiveUntil(std::string& reply, int64_t deadlineMs) override;

protected:
    bool Exchanging() const override { return busy_; }
    TerminalProtocol(std::unique_ptr<ComStream> stream, int mode, int address, std::string start,
                     std::string terminator, char replyTerminator);

    // Drains stale input, then writes start, address, payload and terminator
    // in one write and logs the payload. Payload bytes are wire bytes.
    bool SendFrame(std::string_view payload);
    // Skips to the start byte and reads through the reply terminator (at most
    // limit bytes); `body` views what follows the start byte, in a buffer
    // that the next read reuses. 0 or a status.
    int ReadFrame(std::string_view& body, std::size_t limit);
    // One reply frame of this framing: the address digits (empty when the
    // frame carries none), the text after them and the text the log shows.
    // 0 or a status.
    virtual int ReadReply(std::string_view& digits, std::string_view& text, std::string_view& logText);
    // Reads exactly count bytes; 0 or a status.
    int ReadExactly(char* buffer, std::size_t count);
    // When a reply that may start as late as `deadline` must be whole.
    int64_t WholeReplyBy(int64_t deadline) const;
    // The stream's status after a failed read or write, never 0.
    int FailStatus();
    // Sets the stream status and returns it.
    int Fail(int status);
    static void LogLine(std::string_view tag, std::string_view text);
    // Refusal number: the decimal digits at the start of `text` (0 when none).
    static int RefusalNumber(std::string_view text);
    // The reply text after the address: a refusal ("NO" and its number) sets
    // the error number; any other text is the reply. The status, set.
    int TakeReplyText(std::string_view text, std::string& reply);

    std::string start_;
    std::string terminator_;
    char replyTerminator_;
    std::unique_ptr<char[]> rx_;
    // Set while an exchange waits; a call from the message pump meanwhile
    // fails at once instead of reading into the same buffer.
    bool busy_ = false;
    // A frame was sent whose answer has not been read whole.
    bool unanswered_ = true;
    // The station the last frame went to, and the one addressed before it
    // (0: none).
    int sentAddress_ = 0;
    int previousAddress_ = 0;
};

// Holds a protocol busy for one call.
class ProtocolCall {
public:
    explicit ProtocolCall(bool& busy) : busy_(busy), owner_(!busy) { busy_ = true; }
    ~ProtocolCall() {
        if (owner_) busy_ = false;
    }
    ProtocolCall(const ProtocolCall&) = delete;
    ProtocolCall& operator=(const ProtocolCall&) = delete;
    bool Refused() const { return !owner_; }

private:
    bool& busy_;
    bool owner_;
};

}  // namespace ferrolyn
