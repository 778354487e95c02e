#include "link/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "link/FdWait.h"

namespace ferrolyn {
namespace {

struct SpeedCode {
    uint32_t baud;
    speed_t code;
};

constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedOf(uint32_t baud, speed_t& code) {
    for (const auto& s : kSpeeds)
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    return false;
}

uint32_t BaudOf(speed_t code) {
    for (const auto& s : kSpeeds)
        if (s.code == code) return s.baud;
    return 0;
}

void StateFromTermios(const termios& t, PortState& state) {
    if (const uint32_t baud = BaudOf(cfgetospeed(&t))) state.BaudRate = baud;
    switch (t.c_cflag & CSIZE) {
        case CS5: state.ByteSize = 5; break;
        case CS6: state.ByteSize = 6; break;
        case CS7: state.ByteSize = 7; break;
        default: state.ByteSize = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        state.Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        state.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        state.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    state.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
}

// Raw line with the given framing; false when the state cannot be expressed.
bool ApplyState(termios& t, const PortState& state) {
    const tcflag_t keepParityCheck = t.c_iflag & INPCK;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_iflag |= keepParityCheck;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (state.ByteSize) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return false;
    }
    switch (state.Parity) {
        case NOPARITY: break;
        case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
        case EVENPARITY: t.c_cflag |= PARENB; break;
        case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
        default: return false;
    }
    switch (state.StopBits) {
        case ONESTOPBIT: break;
        case ONE5STOPBITS:  // the nearest a Linux line offers
        case TWOSTOPBITS: t.c_cflag |= CSTOPB; break;
        default: return false;
    }
    speed_t speed;
    if (!SpeedOf(state.BaudRate, speed)) return false;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    return true;
}

bool SetLine(int fd, const termios& wanted) {
    if (::tcsetattr(fd, TCSANOW, &wanted) == 0) return true;
    if (errno != EINVAL) return false;
    // A pseudo-terminal keeps 8 data bits and no parity whatever it is told,
    // and the C library reports that as EINVAL. What matters is that the line
    // took the raw mode and the speed.
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && (now.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (now.c_oflag & OPOST) == 0 &&
           (now.c_iflag & (ICRNL | IXON)) == 0 && cfgetospeed(&now) == cfgetospeed(&wanted);
}

}  // namespace

std::string ComDevicePath(int comNumber, const Profile& profile) {
    const std::string section = "COM" + std::to_string(comNumber);
    if (auto device = profile.ReadString(section, "Device"); device && !device->empty()) return *device;
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

SerialPort::SerialPort(int comNumber, const PortState* state, const Profile& profile, Clock& clock)
    : ComStream(comNumber), clock_(clock), device_(ComDevicePath(comNumber, profile)) {
    Open(state);
}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Open(const PortState* state) {
    status_ = kCommNotOpen;
    enabled_ = 0;
    if (portNumber_ < 1) return;
    int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // Not shared: the tty refuses further opens and the lock refuses other
    // programs that respect it (root passes TIOCEXCL, never the lock).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);

    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return;
    }
    StateFromTermios(t, state_);
    if (state) {
        state_.BaudRate = state->BaudRate;
        state_.ByteSize = state->ByteSize;
        state_.Parity = state->Parity;
        state_.StopBits = state->StopBits;
    }
    // A Linux tty starts in cooked mode (echo, CR to LF): every reply would be
    // mangled, so the line is made raw even when its framing is kept.
    if (!ApplyState(t, state_) || !SetLine(fd, t)) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return;
    }
    // A pseudo-terminal has no modem lines; that is not an error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);
    ::tcflush(fd, TCIOFLUSH);

    fd_ = fd;
    status_ = kCommOk;
    enabled_ = 1;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        status_ = kCommNotOpen;
    }
    enabled_ = 0;
    inPos_ = inLen_ = 0;
}

bool SerialPort::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    // The kernel takes the bytes at once and sends them at the line's pace.
    lineFreeMs_ = std::max(clock_.NowMs(), lineFreeMs_) + LineTimeMs(bytes.size());
    std::size_t done = 0;
    int64_t deadline = -1;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            status_ = kCommReceiveError;
            return false;
        }
        // The line takes no byte: give it as long as a byte may take to come
        // in, and the rest the time the line needs for it, before calling the
        // write failed. Counted from the first wait: a line that takes a byte
        // now and then cannot hold the write longer.
        if (deadline < 0) deadline = clock_.NowMs() + kByteTimeoutMs + LineTimeMs(bytes.size() - done);
        if (WaitForFd(fd_, POLLOUT, deadline, clock_, false) != WaitResult::Ready) {
            status_ = kCommReceiveError;
            return false;
        }
    }
    return true;
}

int SerialPort::NextByte() {
    if (inPos_ < inLen_) return static_cast<unsigned char>(in_[inPos_++]);
    const int64_t deadline = std::min(std::max(clock_.NowMs(), lineFreeMs_) + kByteTimeoutMs, readDeadlineMs_);
    short revents = 0;
    for (;;) {
        // With VMIN and VTIME 0 an idle line reads as 0 bytes, like EAGAIN.
        const ssize_t n = ::read(fd_, in_, sizeof in_);
        if (n > 0) {
            inLen_ = static_cast<std::size_t>(n);
            inPos_ = 1;
            return static_cast<unsigned char>(in_[0]);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -2;
        // Hung up (the far end of a pseudo-terminal closed, a USB adapter
        // pulled): reading would only say so again.
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) return -2;
        // A reply may take seconds: the windows stay alive meanwhile, as
        // they do over TCP.
        reading_ = true;
        const WaitResult waited = WaitForFd(fd_, POLLIN, deadline, clock_, true, &revents);
        reading_ = false;
        switch (waited) {
            case WaitResult::Timeout: return -1;
            case WaitResult::Failed: return -2;
            case WaitResult::Ready: break;
        }
    }
}

std::size_t SerialPort::Read(char* buffer, std::size_t maximum, int terminator) {
    if (fd_ < 0) return 0;
    const bool byTerminator = terminator >= 0 && terminator <= 255;
    std::size_t n = 0;
    while (n < maximum) {
        const int c = NextByte();
        if (c == -1) {
            status_ = kCommTimeout;
            return 0;
        }
        if (c < 0) {
            status_ = kCommReceiveError;
            return 0;
        }
        buffer[n++] = static_cast<char>(c);
        if (byTerminator && c == terminator) return n;
    }
    if (byTerminator) {
        status_ = kCommProtocolError;
        return 0;
    }
    return n;
}

int64_t SerialPort::LineTimeMs(std::size_t bytes) const {
    // In tenths of a bit: one and a half stop bits are 15.
    static const int64_t kStopTenths[] = {10, 15, 20};
    const int64_t tenths = 10 * (1 + state_.ByteSize + (state_.Parity != NOPARITY ? 1 : 0)) +
                           (state_.StopBits <= TWOSTOPBITS ? kStopTenths[state_.StopBits] : 20);
    const int64_t baud = state_.BaudRate > 0 ? state_.BaudRate : 110;
    return (static_cast<int64_t>(bytes) * tenths * 100 + baud - 1) / baud;
}

std::size_t SerialPort::DiscardInput() {
    if (reading_) return 0;
    std::size_t n = inLen_ - inPos_;
    inPos_ = inLen_ = 0;
    if (fd_ >= 0) {
        int pending = 0;
        if (::ioctl(fd_, FIONREAD, &pending) == 0 && pending > 0) n += static_cast<std::size_t>(pending);
        ::tcflush(fd_, TCIFLUSH);
    }
    return n;
}

std::string SerialPort::Describe(int address) const {
    if (!IsEnabled()) return "Comm Not Enabled";
    static const double kStop[] = {1.0, 1.5, 2.0};
    char text[96];
    std::snprintf(text, sizeof text, "Com%d:%d,%c,%d,%.f Address:%d", portNumber_, static_cast<int>(state_.BaudRate),
                  ParityLetter(state_.Parity), static_cast<int>(state_.ByteSize),
                  state_.StopBits <= TWOSTOPBITS ? kStop[state_.StopBits] : 1.0, address);
    return text;
}

}  // namespace ferrolyn
