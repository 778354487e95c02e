#pragma once
// The byte stream over a COM port. COM n is the device that the profile names
// in section "COMn", value "Device" (tests point it at a pseudo-terminal),
// else /dev/ttyS<n-1>.
#include <string>

#include "link/ComStream.h"
#include "link/PortState.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace ferrolyn {

// The device file behind COM n.
std::string ComDevicePath(int comNumber, const Profile& profile);

class SerialPort : public ComStream {
public:
    // Read time-outs: each one-byte read waits at most the multiplier plus
    // the constant, counted from when the bytes written last have left the
    // line; the interval limit is kept for completeness (a one-byte read
    // never meets it).
    static constexpr int kReadIntervalMs = 600;
    static constexpr int kReadMultiplierMs = 600;
    static constexpr int kReadConstantMs = 3600;
    static constexpr int kByteTimeoutMs = kReadMultiplierMs + kReadConstantMs;

    // Opens COM n for exclusive use. With a state its baud rate, byte size,
    // parity and stop bits are applied; without one the port keeps its own.
    // Either way the line is made raw (no echo, no CR/LF conversion, no flow
    // control). Never fails outright: test IsEnabled() afterwards.
    // `profile` maps COM n to its device.
    SerialPort(int comNumber, const PortState* state, const Profile& profile, Clock& clock);
    ~SerialPort() override;

    bool Write(std::string_view bytes) override;
    std::size_t Read(char* buffer, std::size_t maximum, int terminator) override;
    // "Com3:9600,E,7,2 Address:5", or "Comm Not Enabled".
    std::string Describe(int address) const override;
    int GetDataBits() const override { return state_.ByteSize; }
    void SetReceiveTimeout(int) override {}
    std::size_t DiscardInput() override;
    bool HasBufferedInput() const override { return inPos_ != inLen_; }
    int ReplyTimeoutMs() const override { return kByteTimeoutMs; }
    // At the port's baud rate and framing (start, data, parity and stop bits).
    int64_t LineTimeMs(std::size_t bytes) const override;
    Clock& GetClock() const override { return clock_; }
    void Close() override;

    const PortState& GetPortState() const { return state_; }
    const std::string& GetDevicePath() const { return device_; }

private:
    void Open(const PortState* state);
    // Next input byte: 0..255, -1 when none came in time, -2 when the read failed.
    int NextByte();

    Clock& clock_;
    std::string device_;
    PortState state_;
    int fd_ = -1;
    char in_[512];
    std::size_t inPos_ = 0;
    std::size_t inLen_ = 0;
    // When what was written will have left the line: a reply cannot start
    // before the controller has the whole command.
    int64_t lineFreeMs_ = 0;
    // A read is waiting: a window event handled meanwhile must not flush
    // the line under it.
    bool reading_ = false;
};

}  // namespace ferrolyn
