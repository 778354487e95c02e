#include "link/TerminalProtocol.h"

#include <algorithm>

#include "link/SerialPort.h"
#include "link/TCPPort.h"
#include "platform/ControlBytes.h"
#include "platform/Cp1252.h"
#include "base/CommLog.h"

namespace ferrolyn {

TerminalProtocol::TerminalProtocol(int comNumber, const PortState* state, int mode, const Profile& profile,
                                   Clock& clock)
    : TerminalProtocol(std::make_unique<SerialPort>(comNumber, state, profile, clock), mode, 1) {}

TerminalProtocol::TerminalProtocol(const std::string& host, unsigned tcpPort, int mode, int address, Clock& clock)
    : TerminalProtocol(std::make_unique<TCPPort>(host, tcpPort, clock), mode, address) {}

TerminalProtocol::TerminalProtocol(std::unique_ptr<ComStream> stream, int mode, int address)
    : TerminalProtocol(std::move(stream), mode, address, "*", "\r\n", '\n') {}

TerminalProtocol::TerminalProtocol(std::unique_ptr<ComStream> stream, int mode, int address, std::string start,
                                   std::string terminator, char replyTerminator)
    : TarnProtocol(std::move(stream), mode, address),
      start_(std::move(start)),
      terminator_(std::move(terminator)),
      replyTerminator_(replyTerminator),
      rx_(new char[kMaxReply]) {}

void TerminalProtocol::LogLine(std::string_view tag, std::string_view text) {
    CommLog& log = CommLog::Instance();
    if (!log.LoggingOn()) return;
    std::string line(tag);
    line += text;
    line += "\r\n";
    log.Write(line);
}

int TerminalProtocol::Fail(int status) {
    stream_->SetStatus(status);
    return status;
}

int TerminalProtocol::FailStatus() {
    const int status = stream_->GetStatus();
    return status != kCommOk ? status : Fail(kCommReceiveError);
}

int TerminalProtocol::RefusalNumber(std::string_view text) {
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 0x7FFFFFFF) return 0x7FFFFFFF;  // has no text; shown as unknown
    }
    return static_cast<int>(n);
}

int TerminalProtocol::TakeReplyText(std::string_view text, std::string& reply) {
    if (text.substr(0, 2) == "NO") {
        errorNumber_ = RefusalNumber(text.substr(2));
        return Fail(kCommRejected);
    }
    if (IsAscii(text))
        reply.assign(text);
    else
        reply = Cp1252ToUtf8(text);
    return Fail(kCommOk);
}

bool TerminalProtocol::SendFrame(std::string_view payload) {
    ProtocolCall call(busy_);
    if (call.Refused()) return false;
    if (address_ < 1 || address_ > 99 || payload.size() > kMaxCommand) {
        Fail(kCommTransmitError);
        return false;
    }
    // Whatever waits on the line now answers no command of this one: it
    // goes, so that it is never taken for this command's answer. After a
    // frame that was answered whole it is a frame nobody asked for (a reply
    // sent twice, or one before another's), which shows that earlier
    // replies may not have answered the commands they were taken for. A
    // stream that has just read the line to its end skips the look.
    if ((unanswered_ || stream_->InputMayWait()) && stream_->DiscardInput() > 0 && !unanswered_) NoteUnasked();
    unanswered_ = true;
    if (address_ != sentAddress_) {
        previousAddress_ = sentAddress_;
        sentAddress_ = address_;
    }
    stream_->BeginFrame();
    frame_.clear();
    frame_.reserve(kFrameCapacity);
    frame_ += start_;
    frame_ += static_cast<char>('0' + address_ / 10);
    frame_ += static_cast<char>('0' + address_ % 10);
    frame_ += payload;
    frame_ += terminator_;
    LogLine("SEND: ", payload);
    const bool written = stream_->Write(frame_);
    stream_->EndFrame();
    stream_->BeginFrame();
    if (!written && stream_->GetStatus() == kCommOk) Fail(kCommReceiveError);
    return written;
}

bool TerminalProtocol::Send(std::string_view command) {
    // A control byte would end the frame early and start another command.
    if (HasControlByte(command)) {
        Fail(kCommTransmitError);
        return false;
    }
    if (IsAscii(command)) return SendFrame(command);
    return SendFrame(Utf8ToCp1252(command));
}

int TerminalProtocol::ReadFrame(std::string_view& body, std::size_t limit) {
    const char start = start_.empty() ? '\0' : start_[0];
    for (std::size_t skipped = 0;; ++skipped) {
        if (skipped > kMaxReply) return Fail(kCommProtocolError);
        char c;
        if (stream_->Read(&c, 1, kNoTerminator) != 1) return FailStatus();
        if (c == start) break;
    }
    limit = std::min(limit, kMaxReply);
    const std::size_t n = stream_->Read(rx_.get(), limit, static_cast<unsigned char>(replyTerminator_));
    if (n == 0) return FailStatus();
    body = std::string_view(rx_.get(), n);
    return kCommOk;
}

int TerminalProtocol::ReadExactly(char* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::size_t n = stream_->Read(buffer + got, count - got, kNoTerminator);
        if (n == 0) return FailStatus();
        got += n;
    }
    return kCommOk;
}

int TerminalProtocol::ReadReply(std::string_view& digits, std::string_view& text, std::string_view& logText) {
    std::string_view body;
    if (const int status = ReadFrame(body, kMaxReply)) return status;
    const auto cr = body.find('\r');
    // A frame needs its CR and the two address digits before it.
    if (cr == std::string::npos || cr < 2) return Fail(kCommProtocolError);
    digits = body.substr(0, 2);
    text = logText = body.substr(2, cr - 2);
    return kCommOk;
}

int64_t TerminalProtocol::WholeReplyBy(int64_t deadline) const {
    // From its start a reply has one more reply time and the longest frame's
    // time on the line to be whole. A controller that sends a byte now and
    // then is given up then, not hours later.
    return deadline + stream_->ReplyTimeoutMs() + stream_->LineTimeMs(kMaxReply + 3);
}

int TerminalProtocol::Receive(std::string& reply) {
    return ReceiveUntil(reply, stream_->GetClock().NowMs() + stream_->ReplyTimeoutMs());
}

int TerminalProtocol::ReceiveUntil(std::string& reply, int64_t deadline) {
    ProtocolCall call(busy_);
    if (call.Refused()) return kCommReceiveError;
    Clock& clock = stream_->GetClock();
    ReadDeadlineScope bound(*stream_, WholeReplyBy(deadline));
    const char own[2] = {static_cast<char>('0' + address_ / 10 % 10), static_cast<char>('0' + address_ % 10)};
    for (;;) {
        std::string_view digits, text, logText;
        if (const int status = ReadReply(digits, text, logText)) return status;
        // Another station's reply on a shared line is not ours to take; one
        // from the station addressed before this one answers a command of
        // ours that was answered already.
        if (digits.empty() || digits == std::string_view(own, 2)) {
            LogLine("RCVD: ", logText);
            unanswered_ = false;
            return TakeReplyText(text, reply);
        }
        if (previousAddress_ > 0 && digits[0] == '0' + previousAddress_ / 10 % 10 &&
            digits[1] == '0' + previousAddress_ % 10)
            NoteUnasked();
        if (clock.NowMs() >= deadline) return Fail(kCommTimeout);
    }
}

}  // namespace ferrolyn
