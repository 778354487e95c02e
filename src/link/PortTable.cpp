/*
 * Keeps one slot for each COM number from 1 to 256. Each slot holds a shared protocol object and a
 * reference count, which documents change through AddPortRef and ReleasePort. Opening replaces
 * whatever the slot held, and closing releases the device and empties the slot without touching
 * the count. The destructor closes every slot.
 */
#include "link/PortTable.h"

#include <unistd.h>

#include <string>

#include "link/MiniProtocol.h"
#include "link/SerialPort.h"
#include "link/TerminalProtocol.h"

namespace ferrolyn {

PortTable::PortTable(Clock& clock, const Profile& profile) : clock_(clock), profile_(profile) {}

PortTable::~PortTable() {
    for (int n = 1; n <= kMaxPort; ++n) ClosePort(n);
}

PortOpening PortTable::OpenComPort(int n, int protocolChoice, const PortState* settings) {
    if (!Valid(n)) return {};
    // The old object is closed first, so the device is free for the new one.
    ClosePort(n);

    PortState state;
    if (settings) {
        state = *settings;
    } else {
        // Only settings taken from the profile check that the device exists; settings passed in
        // skip this check.
        if (::access(ComDevicePath(n, profile_).c_str(), F_OK) != 0) return {};
        const std::string text =
            profile_.GetString("COM" + std::to_string(n), "Settings", std::string(kDefaultCommSettings));
        auto parsed = ParseCommSettings(text);
        if (!parsed) return {};
        state = *parsed;
    }

    if (protocolChoice != 0)
        protocol_[n] = std::make_shared<MiniProtocol>(n, &state, profile_, clock_);
    else
        protocol_[n] = std::make_shared<TerminalProtocol>(n, &state, 0, profile_, clock_);

    // The early returns above give opened false with an empty message, so the caller shows
    // nothing.
    if (protocol_[n]->IsOpen()) return {true, {}};
    // The object that failed to open is dropped, so the slot stays empty.
    ClosePort(n);
    return {false, "Unable to open Com" + std::to_string(n) + " - Not found or in use"};
}

bool PortTable::AddPortRef(int n) {
    if (!Valid(n) || !protocol_[n]) return false;
    // Only a port that has an object can gain a reference.
    ++count_[n];
    return true;
}

bool PortTable::ReleasePort(int n) {
    if (!Valid(n) || count_[n] <= 0) return false;
    // For example a count of 2 drops to 1 and the port stays open; a count of 1 drops to 0 and the
    // port closes.
    if (--count_[n] != 0) return false;
    ClosePort(n);
    return true;
}

void PortTable::ClosePort(int n) {
    if (!Valid(n) || !protocol_[n]) return;
    // Someone may still hold the object (a wait in progress, a document that
    // kept the pointer): release the device so the port can be opened again,
    // and leave the object to its last holder.
    protocol_[n]->Close();
    protocol_[n].reset();
}

std::shared_ptr<TarnProtocol> PortTable::GetPortProtocol(int n) const {
    // A number outside 1..256 gives null.
    return Valid(n) ? protocol_[n] : nullptr;
}

int PortTable::GetRefCount(int n) const { return Valid(n) ? count_[n] : 0; }

}  // namespace ferrolyn
