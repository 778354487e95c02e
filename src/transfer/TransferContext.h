#pragma once
// What the pull and push workers work with: the FTP session, the dialog they
// report to (through a small interface, so tests run them without windows),
// the clock they wait on, the data folder their staged files lie in, and the
// document hooks that the report and equation-set editors provide.
#include <cstdint>
#include <string>

#include "model/ControllerFileConverter.h"
#include "platform/Clock.h"
#include "base/Messages.h"
#include "transfer/FtpClient.h"
#include "transfer/TransferError.h"

namespace ferrolyn {

// The parts of the file-transfer dialog a worker touches.
class ITransferDialog {
public:
    virtual ~ITransferDialog() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    // One round of pending window messages (the Cancel button works through it).
    virtual void PumpMessages() = 0;
    virtual bool CancelRequested() const = 0;
    // true: Start reads "Cancel" and stops the worker; false: it reads
    // "Start" and is disabled.
    virtual void SetCancellable(bool cancellable) = 0;
    // The system menu's Close, Exit, Browse and the path box together.
    virtual void EnableControls(bool enable) = 0;
    virtual void EnableStart(bool enable) = 0;
    virtual void SetPath(const std::string& path) = 0;
    // A plain message box; the answer (IDOK, IDYES, ...).
    virtual int Message(const std::string& text, unsigned type = MB_OK) = 0;
    // The report destination dialog: the chosen slot 0-4, -1 for Cancel.
    virtual int ChooseReportSlot() = 0;
    // Opens a pulled document of kind's type from path.
    virtual void OpenPulled(TransferKind kind, const std::string& path) = 0;
};

// The largest file a controller holds: a listed size or a file beyond it
// is refused, never received or sent.
constexpr uint64_t kMaxControllerFile = uint64_t(256) << 20;

struct TransferContext {
    FtpClient& ftp;
    ITransferDialog& dialog;
    Clock& clock;
    std::string dataFolder;  // ends with "/"
    ControllerFileConverter* converter = nullptr;
};

// Connects the session. Throws TransferCancelled when the user cancelled
// it, fuTimedOut when the server stopped answering during the login, and
// fuConnectionFailed for any other failure.
void ConnectSession(FtpClient& ftp);
// A silent renewal of the session: Disconnect, pumping pauses of 1 ms
// (`pumps` of them), ConnectSession.
void RenewSession(TransferContext& ctx, int pumps);
// After a failed operation of the session: throws TransferCancelled for a
// cancelled one and fuTimedOut for one that timed out; returns otherwise.
void ThrowIfEnded(const FtpClient& ftp);
// What the user is told of a failed operation: why, and the server's
// refusal where the failed step drew one.
std::string FailureText(const FtpClient& ftp);
// Why a failed operation failed, in one line: the server's refusal of the
// failed step, or else the session's own reason.
std::string FailureReason(const FtpClient& ftp);

}  // namespace ferrolyn
