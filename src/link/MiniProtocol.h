#pragma once
// The minicomputer framing: STX A1 A2 command ETX, followed on a serial line
// by a check byte (XOR of A1 through ETX), 0x7F and 0x00 in a second write.
// Replies are STX A1 A2 text ETX C x, C checked, x ignored. Binary frames
// escape STX, ETX, 0x7F and ESC as ESC 'S', 'E', 'P' and ESC ESC.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/TerminalProtocol.h"

namespace ferrolyn {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ESC = 0x1B;

// XOR of all bytes.
uint8_t XorChecksum(std::string_view bytes);
// The letter that follows ESC for a byte that must be escaped, else 0.
uint8_t EscapeCode(uint8_t byte);
// The byte an escape letter stands for, else 0.
uint8_t UnescapeCode(uint8_t code);

class MiniProtocol : public TerminalProtocol {
public:
    // Serial: COM n, mode 1, address 1.
    MiniProtocol(int comNumber, const PortState* state, const Profile& profile, Clock& clock);
    MiniProtocol(const std::string& host, unsigned tcpPort, int mode, int address, Clock& clock);
    MiniProtocol(std::unique_ptr<ComStream> stream, int mode, int address);

    bool Send(std::string_view command) override;

    // Sends raw bytes as one escaped binary frame (at most 1017 bytes once
    // escaped). Not logged beyond its SEND line.
    bool SendEscaped(std::string_view bytes);
    // Reads one binary frame into `payload` (unescaped). Returns the payload
    // size, or a negated status: -8 when the status word (payload bytes 5 and
    // 6) is 0x8000 or more, -9 for a bad frame. Binary replies are not logged.
    int ReceiveBinary(std::vector<uint8_t>& payload);

    int GetDataBits() const { return stream_->GetDataBits(); }

protected:
    int ReadReply(std::string_view& digits, std::string_view& text, std::string_view& logText) override;

private:
    // On a serial line: the check byte, 0x7F and 0x00 in a second write.
    bool WriteTail();
};

}  // namespace ferrolyn
