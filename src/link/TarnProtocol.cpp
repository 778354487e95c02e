#include "link/TarnProtocol.h"

#include <locale.h>
#include <time.h>

#include "link/ReplyText.h"
#include "shell/CommLog.h"

namespace ferrolyn {

TarnProtocol::TarnProtocol(std::unique_ptr<ComStream> stream, int mode, int address)
    : ComProtocol(std::move(stream), address), mode_(mode) {
    WriteLogHeader();
}

std::string TarnProtocol::GetReplyText() const { return ReplyTextFor(errorNumber_); }

int TarnProtocol::ReportError(std::string_view context, unsigned boxType) const {
    if (GetStatus() == kCommRejected) {
        std::string text(context.empty() ? std::string_view("Command Rejected - ") : context);
        text += " - ";
        text += GetReplyText();
        return ShowMessage(text, boxType, 0);
    }
    return stream_->ReportError({}, boxType);
}

std::string FormatLogDate(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[128];
    std::size_t n = 0;
    if (locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr)) {
        n = ::strftime_l(text, sizeof text, "%A %B %d, %Y - %H:%M:%S", &local, c);
        ::freelocale(c);
    }
    return std::string(text, n);
}

void TarnProtocol::WriteLogHeader() {
    CommLog& log = CommLog::Instance();
    if (!log.LoggingOn()) return;
    const std::string rule(52, '-');
    log.Write("\r\n" + rule + "\r\n" + FormatLogDate(std::time(nullptr)) + "\r\n" + rule + "\r\n");
}

}  // namespace ferrolyn
