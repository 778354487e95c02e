#include "transfer/TransferContext.h"

namespace ferrolyn {

void RenewSession(TransferContext& ctx, int pumps) {
    ctx.ftp.Disconnect();
    for (int i = 0; i < pumps; ++i) {
        ctx.dialog.PumpMessages();
        if (ctx.dialog.CancelRequested()) throw TransferCancelled{};
        ctx.clock.SleepMs(1);
    }
    if (ctx.ftp.Connect()) return;
    if (ctx.ftp.LastFailure() == FtpFailure::Cancelled) throw TransferCancelled{};
    throw fuConnectionFailed;
}

void ThrowIfEnded(const FtpClient& ftp) {
    switch (ftp.LastFailure()) {
    case FtpFailure::Cancelled: throw TransferCancelled{};
    case FtpFailure::TimedOut: throw fuTimedOut;
    default: return;
    }
}

std::string FailureText(const FtpClient& ftp) {
    std::string text = ftp.LastError();
    if (ftp.LastFailure() == FtpFailure::Failed && !ftp.LastResponse().empty()) text += "\n" + ftp.LastResponse();
    return text;
}

}  // namespace ferrolyn
