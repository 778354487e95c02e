/*
 * Builds the minicomputer frames on TerminalProtocol. Text commands and escaped binary payloads
 * both go out through SendFrame, followed on a serial line by a separate tail write. Replies come
 * in through ReadFrame and ReadExactly, and the check byte is compared with the body, ETX
 * included, before ETX is dropped. EscapeCode and UnescapeCode are exact inverses, so
 * ReceiveBinary undoes what SendEscaped did.
 */
#include "link/MiniProtocol.h"

#include "link/SerialPort.h"
#include "link/TCPPort.h"
#include "platform/ControlBytes.h"
#include "platform/Cp1252.h"

namespace ferrolyn {

uint8_t XorChecksum(std::string_view bytes) {
    uint8_t sum = 0;
    // For example "01" gives 0x30 ^ 0x31 = 0x01.
    for (char c : bytes) sum ^= static_cast<uint8_t>(c);
    return sum;
}

uint8_t EscapeCode(uint8_t byte) {
    switch (byte) {
        case 0x02: return 'S';
        case 0x03: return 'E';
        case 0x7F: return 'P';
        case 0x1B: return 0x1B;
        // A result of 0 means the byte goes out unescaped.
        default: return 0;
    }
}

uint8_t UnescapeCode(uint8_t code) {
    switch (code) {
        case 'S': return 0x02;
        case 'E': return 0x03;
        case 'P': return 0x7F;
        case 0x1B: return 0x1B;
        default: return 0;
    }
}

MiniProtocol::MiniProtocol(int comNumber, const PortState* state, const Profile& profile, Clock& clock)
    : MiniProtocol(std::make_unique<SerialPort>(comNumber, state, profile, clock), 1, 1) {}

MiniProtocol::MiniProtocol(const std::string& host, unsigned tcpPort, int mode, int address, Clock& clock)
    : MiniProtocol(std::make_unique<TCPPort>(host, tcpPort, clock), mode, address) {}

MiniProtocol::MiniProtocol(std::unique_ptr<ComStream> stream, int mode, int address)
    : TerminalProtocol(std::move(stream), mode, address, std::string(1, STX), std::string(1, ETX), ETX) {}

bool MiniProtocol::WriteTail() {
    if (stream_->IsNetwork()) return true;
    // substr(1) leaves out the leading STX, so the check covers A1 through ETX. The tail is kept
    // in frame_ with the rest of the frame.
    const char tail[3] = {static_cast<char>(XorChecksum(std::string_view(frame_).substr(1))), 0x7F, 0x00};
    frame_.append(tail, 3);
    if (stream_->Write(std::string_view(tail, 3))) return true;
    // A stream that already recorded its own status keeps it; otherwise the failed write is
    // recorded as kCommReceiveError.
    if (stream_->GetStatus() == kCommOk) Fail(kCommReceiveError);
    return false;
}

bool MiniProtocol::Send(std::string_view command) {
    // A command with a control byte is refused before BeginFrame, so nothing is written.
    if (HasControlByte(command)) {
        Fail(kCommTransmitError);
        return false;
    }
    stream_->BeginFrame();
    // The text goes out in code page 1252, and the tail is written only when the frame itself was
    // sent.
    return SendFrame(Utf8ToCp1252(command)) && WriteTail();
}

bool MiniProtocol::SendEscaped(std::string_view bytes) {
    std::string escaped;
    // The extra 16 bytes leave room for a few escape pairs before the string has to grow.
    escaped.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (const uint8_t code = EscapeCode(static_cast<uint8_t>(c))) {
            escaped += ESC;
            escaped += static_cast<char>(code);
        } else {
            escaped += c;
        }
        if (escaped.size() > kMaxCommand) break;  // refused below
    }
    stream_->BeginFrame();
    return SendFrame(escaped) && WriteTail();
}

int MiniProtocol::ReadReply(std::string_view& digits, std::string_view& text, std::string_view& logText) {
    std::string_view body;
    if (const int status = ReadFrame(body, kMaxReply)) return status;
    char tail[2];
    if (const int status = ReadExactly(tail, 2)) return status;
    // The byte after the check byte is read but never compared.
    if (static_cast<uint8_t>(tail[0]) != XorChecksum(body)) return Fail(kCommProtocolError);
    body.remove_suffix(1);  // ETX
    if (body.size() < 2) return Fail(kCommProtocolError);
    logText = body.substr(2);
    // A refusal may come without the address digits.
    if (body.compare(0, 2, "NO") == 0) {
        digits = {};
        // For example "NOxyz" gives no digits, text "NOxyz" and logText "xyz".
        text = body;
    } else {
        digits = body.substr(0, 2);
        text = logText;
    }
    return kCommOk;
}

int MiniProtocol::ReceiveBinary(std::vector<uint8_t>& payload) {
    ProtocolCall call(busy_);
    if (call.Refused()) return -kCommReceiveError;
    // One deadline bounds the frame and its tail together, counted from now plus the stream's
    // reply timeout.
    ReadDeadlineScope bound(*stream_, WholeReplyBy(stream_->GetClock().NowMs() + stream_->ReplyTimeoutMs()));
    std::string_view body;
    if (const int status = ReadFrame(body, kMaxReply - 1)) return -status;
    char tail[2];
    if (const int status = ReadExactly(tail, 2)) return -status;
    if (static_cast<uint8_t>(tail[0]) != XorChecksum(body)) return -Fail(kCommProtocolError);
    body.remove_suffix(1);  // ETX
    if (body.size() < 2) return -Fail(kCommProtocolError);
    std::vector<uint8_t> out;
    out.reserve(body.size());
    // Index 2 skips the two address digits.
    for (std::size_t i = 2; i < body.size(); ++i) {
        auto b = static_cast<uint8_t>(body[i]);
        // For example ESC 'E' becomes 0x03. An ESC that is the last byte is kept as it is.
        if (b == static_cast<uint8_t>(ESC) && i + 1 < body.size()) b = UnescapeCode(static_cast<uint8_t>(body[++i]));
        out.push_back(b);
    }
    // Every binary reply carries its status word; a shorter one is malformed.
    if (out.size() < 7) return -Fail(kCommProtocolError);
    // The status word is big-endian. For example 0x80 0x01 gives 0x8001, which is rejected below.
    errorNumber_ = (out[5] << 8) | out[6];
    // The payload is handed over even when it is rejected, so the caller can inspect it.
    payload = std::move(out);
    if (errorNumber_ >= 0x8000) return -Fail(kCommRejected);
    // Records success as the current status.
    Fail(kCommOk);
    return static_cast<int>(payload.size());
}

}  // namespace ferrolyn
