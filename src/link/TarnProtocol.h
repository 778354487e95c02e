#pragma once
// The controller's command protocol: what both framings share, the refusal
// number of the last "NO" reply and the communication log header.
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "link/ComProtocol.h"

namespace ferrolyn {

class TarnProtocol : public ComProtocol {
public:
    // 0 terminal framing, 1 minicomputer framing.
    int GetMode() const { return mode_; }
    // The refusal number of the last "NO" reply (or the status word of the
    // last binary reply).
    int GetErrorNumber() const { return errorNumber_; }
    std::string GetReplyText() const;

    // A refusal (status 8) shows "<context> - <reply text>", context
    // defaulting to "Command Rejected - "; any other status is reported by the
    // stream without the context. Returns the user's answer.
    int ReportError(std::string_view context = {}, unsigned boxType = MB_OK) const;

    // Writes the header that starts each protocol object's part of the
    // communication log (nothing while logging is off).
    static void WriteLogHeader();

protected:
    TarnProtocol(std::unique_ptr<ComStream> stream, int mode, int address);

    int errorNumber_ = 0;
    int mode_;
};

// The date line of the log header, "%A %B %d, %Y - %H:%M:%S" in local time
// with English names whatever the locale.
std::string FormatLogDate(std::time_t when);

}  // namespace ferrolyn
