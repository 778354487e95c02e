#include "transfer/TransferContext.h"

namespace ferrolyn {

void ConnectSession(FtpClient& ftp) {
    if (ftp.Connect()) return;
    // A server that accepted the connection and then stopped answering has
    // timed out; one that could not be reached or refused the login has not.
    ThrowIfEnded(ftp);
    throw fuConnectionFailed;
}

void RenewSession(TransferContext& ctx, int pumps) {
    ctx.ftp.Disconnect();
    for (int i = 0; i < pumps; ++i) {
        ctx.dialog.PumpMessages();
        if (ctx.dialog.CancelRequested()) throw TransferCancelled{};
        ctx.clock.SleepMs(1);
    }
    ConnectSession(ctx.ftp);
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
    const std::string refusal = ftp.Refusal();
    if (ftp.LastFailure() == FtpFailure::Failed && !refusal.empty()) text += "\n" + refusal;
    return text;
}

std::string FailureReason(const FtpClient& ftp) {
    const std::string refusal = ftp.Refusal();
    return refusal.empty() ? ftp.LastError() : refusal;
}

}  // namespace ferrolyn
