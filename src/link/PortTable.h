#pragma once
// The serial ports that documents share. A COM port can be opened only once,
// but several configuration documents may talk to controllers on the same
// line, so the application keeps one protocol object per open port and
// counts the documents that use it. Network links do not come here: their
// protocol object belongs to the document.
#include <array>
#include <memory>
#include <string>

#include "link/PortState.h"
#include "link/TarnProtocol.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace ferrolyn {

// Whether a port opened, and what the user is told when it did not (empty
// when there is nothing to tell).
struct PortOpening {
    bool opened = false;
    std::string message;
    explicit operator bool() const { return opened; }
};

class PortTable {
public:
    static constexpr int kMaxPort = 256;

    // The ports' waits take `clock`; `profile` maps each COM number to its
    // device and keeps its settings.
    PortTable(Clock& clock, const Profile& profile);
    ~PortTable();
    PortTable(const PortTable&) = delete;
    PortTable& operator=(const PortTable&) = delete;

    // Creates, or creates anew, the protocol object of COM n: a MiniProtocol
    // for a non-zero protocol choice, else a TerminalProtocol (mode 0). Without
    // settings the port's profile section "COMn", value "Settings" (default
    // "38400,N,8,1") is used; a device that does not exist or a settings text
    // that does not parse is not opened, without a message. A port that
    // cannot be opened stays closed with the message "Unable to open Com<n> -
    // Not found or in use" for the caller to show. Reference counts are left
    // as they are.
    PortOpening OpenComPort(int n, int protocolChoice, const PortState* settings);
    // True and one more reference when COM n has a protocol object.
    bool AddPortRef(int n);
    // Gives back one reference; true when that was the last one and the port
    // was closed. A port without references keeps its count at 0.
    bool ReleasePort(int n);
    // Closes COM n and empties its slot; counts are left as they are.
    void ClosePort(int n);
    // The protocol object of COM n, or null. A document that keeps the
    // pointer keeps the object alive: when the port is closed or re-opened
    // meanwhile, the old object stays valid but offline.
    std::shared_ptr<TarnProtocol> GetPortProtocol(int n) const;
    int GetRefCount(int n) const;

private:
    static bool Valid(int n) { return n >= 1 && n <= kMaxPort; }

    Clock& clock_;
    const Profile& profile_;
    std::array<std::shared_ptr<TarnProtocol>, kMaxPort + 1> protocol_;
    std::array<int, kMaxPort + 1> count_{};
};

}  // namespace ferrolyn
