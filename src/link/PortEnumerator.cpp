/*
 * Open scans COM1 through COM256 once and stores the ports that are present; Next walks that list
 * in order, and Close empties it. A COM number that has a profile Device value is judged by that
 * device alone. Every other number is judged by the kernel's entry for ttyS<n-1>.
 */
#include "link/PortEnumerator.h"

#include <sys/stat.h>

#include <fstream>
#include <system_error>
#include <filesystem>

namespace ferrolyn {

namespace fs = std::filesystem;

PortEnumerator::PortEnumerator(const Profile& profile, std::string ttyClassDir)
    : profile_(profile), ttyClassDir_(std::move(ttyClassDir)) {}

bool PortEnumerator::HasUart(int index) const {
    const fs::path dir = fs::path(ttyClassDir_) / ("ttyS" + std::to_string(index));
    std::error_code ec;
    // Without a "device" link the kernel lists no hardware for this terminal.
    if (!fs::exists(dir / "device", ec)) return false;
    // The 8250 driver registers every possible port; "type" 0 means no
    // UART answered at that address.
    std::ifstream in(dir / "type");
    int type = 0;
    // An unreadable "type" counts as no port.
    if (!(in >> type)) return false;
    return type != 0;
}

bool PortEnumerator::Open() {
    // Opening again rebuilds the list from scratch and restarts Next at the first port.
    Close();
    std::error_code ec;
    // When this folder cannot be read, Open returns false before any port is listed,
    // profile-mapped ones included.
    if (!fs::is_directory(ttyClassDir_, ec)) return false;
    for (int n = 1; n <= 256; ++n) {
        const std::string section = "COM" + std::to_string(n);
        bool present = false;
        if (auto device = profile_.ReadString(section, "Device"); device && !device->empty()) {
            struct stat st{};
            // The path must exist and be a character device; a regular file does not count.
            present = ::stat(device->c_str(), &st) == 0 && S_ISCHR(st.st_mode);
        } else {
            // For example COM1 maps to ttyS0.
            present = HasUart(n - 1);
        }
        if (present) ports_.push_back({section, n});
    }
    open_ = true;
    return true;
}

bool PortEnumerator::Next(std::string& name, int& number) {
    if (!open_ || position_ >= ports_.size()) return false;
    name = ports_[position_].name;
    number = ports_[position_].number;
    ++position_;
    return true;
}

void PortEnumerator::Close() {
    ports_.clear();
    position_ = 0;
    open_ = false;
}

}  // namespace ferrolyn
