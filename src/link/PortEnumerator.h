#pragma once
// The serial ports this machine offers, each under its COM number: a port
// that the profile maps to an existing device (section "COMn", value
// "Device"; pseudo-terminals included), or /dev/ttyS<n-1> when the kernel
// lists it with a UART behind it. Devices that no COM number reaches are
// not offered.
#include <string>
#include <vector>

#include "platform/Profile.h"

namespace ferrolyn {

class PortEnumerator {
public:
    struct Port {
        std::string name;  // "COM3"
        int number = 0;
    };

    // `ttyClassDir` is where the kernel lists its terminals; tests point it
    // at a folder of their own.
    explicit PortEnumerator(const Profile& profile, std::string ttyClassDir = "/sys/class/tty");

    // Builds the list; false when the system's list of terminals cannot be read.
    bool Open();
    // The next port in COM-number order; false at the end (or when not open).
    bool Next(std::string& name, int& number);
    void Close();
    bool IsOpen() const { return open_; }

private:
    bool HasUart(int ttySIndex) const;

    const Profile& profile_;
    std::string ttyClassDir_;
    std::vector<Port> ports_;
    std::size_t position_ = 0;
    bool open_ = false;
};

}  // namespace ferrolyn
