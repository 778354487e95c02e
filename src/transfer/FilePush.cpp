/*
 * Runs one push from start to end. Run wraps Push so that Cancel, thrown as TransferCancelled from
 * ClearDirectory or Upload, always ends with the staged file removed and Cancel no longer read.
 * Push checks the file's kind and size and hands a configuration to pushAll. Any other file goes
 * to Prepare, which finds the remote name: firmware only after ClearDirectory, controller-format
 * documents built by the converter, and announced translations only after "DC1". Upload then sends
 * the staged or chosen file, and a successful push may end with the firmware questions or a dialog
 * left open for the next user file.
 */
#include "transfer/FilePush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "document/ConfigSession.h"
#include "link/ComStream.h"
#include "link/ReplyText.h"
#include "model/DocumentTypes.h"
#include "model/TransferKind.h"
#include "transfer/LocalFiles.h"

namespace ferrolyn {
namespace {

constexpr const char* kInvalidText = "Invalid file transfer attempted...";
constexpr const char* kInternalErrorText = "Ferrolyn internal error, please try again.";
constexpr const char* kNotClearedText = "The Tarnwick did not clear its file area. Nothing was uploaded.";
constexpr const char* kUploadRefusedText = "Unable to upload file to the Tarnwick IV at this time. [err: %s]";
constexpr const char* kUpdateRefusedText = "Unable to update the Tarnwick IV at this time. [err: %s]";
constexpr const char* kUpdateQuestion =
    "Update the Tarnwick IV now?\nRequired: The 'Comm Link Programming' parameter must be set to 'Level 5 Access'";
constexpr const char* kUpdateStartedText =
    "The Tarnwick IV has started updating.\nFor status updates open a web browser to the unit's IP address.";
constexpr const char* kUpdateLaterText =
    "To update later, perform one of the following:\n(1) Send the \"UF\" command to the Tarnwick IV, or\n(2) From the "
    "user interface go to 'Update Firmware' in the Diagnostics menu";
constexpr const char* kConfigurationFailedText = "Unable to connect to Tarnwick and transfer configuration.";
constexpr const char* kTooLargeText = "%s is larger than the %llu MiB a Tarnwick can hold. Nothing was uploaded.";

constexpr int kClearPollMs = 500;
// With the step below, the firmware finalize wait is 400 × 100 ms = 40 s of sleeping and pumping.
constexpr int kFinalizeSteps = 400;
constexpr int kFinalizeStepMs = 100;
constexpr size_t kDiskBlock = 1 << 16;

}  // namespace

FilePush::FilePush(TransferContext& ctx, TransferKind kind, std::string chosenPath, ConfigSession* session)
    : ctx_(ctx), kind_(kind), chosen_(std::move(chosenPath)), session_(session) {}

// Returns "" on status 0. A refusal is shown with the error number in the form "NO%02d", so error
// 7 reads "NO07" inside refusedText. Other failures are shown with the error's own text, and a
// link found down is marked lost.
std::string FilePush::SendCommand(const char* command, const char* refusedText) {
    // Without a document there is no link, so every command reports the internal error text.
    if (!session_) return kInternalErrorText;
    TransferAllHost& host = session_->TransferHost();
    host.SetAddress(session_->Link().StationAddress());
    std::string reply;
    const int status = host.Exchange(command, reply);
    if (status == 0) return {};
    if (status == TransferHost::kNotSent) return kInternalErrorText;
    char buf[256];
    if (status == kCommRejected) {
        char number[16];
        std::snprintf(number, sizeof number, "NO%02d", host.LastErrorNumber());
        std::snprintf(buf, sizeof buf, refusedText, number);
    } else {
        // Name the failure itself: the error number kept from an earlier refusal would be stale.
        std::snprintf(buf, sizeof buf, refusedText, GetCommErrorText(status).c_str());
        if (!host.LinkUp()) host.LinkLost();
    }
    return buf;
}

// ThrowIfEnded runs before the message, so Cancel and a time-out never show a message box here.
void FilePush::FtpFailed() {
    ThrowIfEnded(ctx_.ftp);
    ctx_.dialog.Message(FailureText(ctx_.ftp), MB_OK | MB_ICONERROR);
}

PushOutcome FilePush::Run() {
    // However the push ends, Start no longer reads Cancel.
    struct EndCancel {
        ITransferDialog& dialog;
        // The destructor runs whether Push returns or throws, so every way out of Run stops Cancel
        // being read.
        ~EndCancel() { dialog.SetCancellable(false); }
    } endCancel{ctx_.dialog};
    // Only Cancel is caught here; fuError and other exceptions reach the caller.
    try {
        return Push();
    } catch (const TransferCancelled&) {
        // Not sent: the dialog ends as after any push that failed.
        staged_.Remove();
        return PushOutcome{};
    }
}

PushOutcome FilePush::Push() {
    PushOutcome out;
    // With no FTP connection the push ends silently with completed false.
    if (!ctx_.ftp.IsConnected()) return out;
    ctx_.dialog.SetStatus("Uploading...");
    ctx_.dialog.EnableControls(false);
    // Until the file is in place the user may stop it.
    ctx_.dialog.SetCancellable(true);

    std::optional<TransferKind> pushed = PushKindOfFile(chosen_);
    // A firmware update sends only a firmware image.
    if (kind_ == TransferKind::Firmware && pushed != TransferKind::Firmware) pushed.reset();
    if (!pushed) {
        ctx_.dialog.Message(kInvalidText);
        return out;
    }
    const TransferKind type = *pushed;

    // Refused before anything is staged or asked of the controller.
    if (struct stat st {}; type != TransferKind::Configuration && stat(chosen_.c_str(), &st) == 0 &&
                           uint64_t(st.st_size) > kMaxControllerFile) {
        char text[512];
        std::snprintf(text, sizeof text, kTooLargeText, chosen_.c_str(),
                      static_cast<unsigned long long>(kMaxControllerFile >> 20));
        ctx_.dialog.Message(text);
        return out;
    }

    bool success = false;
    if (type == TransferKind::Configuration) {
        // An unset pushAll counts as failure and shows the configuration message.
        success = pushAll && pushAll(chosen_);
        if (!success) ctx_.dialog.Message(kConfigurationFailedText);
    } else {
        bool invalid = false;
        std::string remote = Prepare(type, invalid);
        if (invalid) {
            ctx_.dialog.Message(kInvalidText);
            return out;
        }
        // An empty name with invalid still false stops without a further message; Prepare has
        // already shown one, or the user dropped the slot choice.
        if (!remote.empty()) {
            const std::string staged = ctx_.dataFolder + remote;
            // Reports and equation sets are built for the controller; every
            // other file goes as it is.
            const DocumentType* document = DocumentTypeOfTransfer(type);
            const bool copyType = !document || !document->controllerFormat;
            // Sending the user's own file directly keeps it out of staged_, so Remove can never
            // delete it.
            if (copyType && SameFile(chosen_, staged)) {
                // The user's own file is sent as it is, and kept.
                success = Upload(chosen_, remote);
            } else {
                // Built or copied, the staged file goes once it is sent or not.
                staged_.Hold(staged);
                std::string reason;
                if (copyType && !CopyReplacing(chosen_, staged, &reason, TargetName::Own))
                    ctx_.dialog.Message("Unable to read file: " + chosen_ + "\n\n" + reason);
                else success = Upload(staged, remote);
            }
        }
    }
    // The staged file is removed before the result is reported, whether or not the upload
    // succeeded.
    staged_.Remove();
    ctx_.dialog.SetCancellable(false);
    if (!success) return out;

    if (kind_ == TransferKind::Firmware) {
        ctx_.dialog.SetStatus("Finalizing Upload...");
        // Pumping on every step keeps the window responsive through the 40 s wait.
        for (int i = 0; i < kFinalizeSteps; ++i) {
            ctx_.clock.SleepMs(kFinalizeStepMs);
            ctx_.dialog.PumpMessages();
        }
    }
    ctx_.dialog.Message("File transfer complete.");
    ctx_.dialog.SetStatus("Finished Uploading / Ready");
    out.completed = true;

    if (kind_ == TransferKind::Firmware) {
        if (ctx_.dialog.Message(kUpdateQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            const std::string failed = SendCommand("UF", kUpdateRefusedText);
            ctx_.dialog.Message(failed.empty() ? kUpdateStartedText : failed);
        } else {
            ctx_.dialog.Message(kUpdateLaterText);
        }
    }
    // kind_ may have been changed by Prepare to a report slot, and then this branch is skipped and
    // the dialog ends.
    if (kind_ == TransferKind::UserFile) {
        ctx_.dialog.EnableControls(true);
        ctx_.dialog.EnableStart(false);
        ctx_.dialog.SetPath("");
        out.endDialog = false;
    }
    return out;
}

// Sets invalid for the caller to show kInvalidText. A return of "" with invalid unset means stop
// without that text.
std::string FilePush::Prepare(TransferKind type, bool& invalid) {
    // A firmware image is only named after ClearDirectory succeeds; otherwise nothing is sent.
    if (type == TransferKind::Firmware) return ClearDirectory() ? PushRemoteName(type) : std::string();
    const DocumentType* document = DocumentTypeOfTransfer(type);
    if (document && document->controllerFormat) {
        if (!ctx_.converter) {
            invalid = true;
            return {};
        }
        // A report goes to one of the controller's report slots: the
        // request's, or for a file the user chose, the one asked for now.
        TransferKind built = type;
        if (type == TransferKind::Report) {
            if (kind_ == TransferKind::UserFile) {
                const int slot = ctx_.dialog.ChooseReportSlot();
                // A negative answer such as -1, or one past the last slot, stops the push with no
                // message.
                if (slot < 0 || slot >= kReportSlots) return {};
                // kind_ is overwritten, so the rest of Push treats the push as that report
                // request.
                kind_ = ReportSlotKind(slot);
            }
            // A report request whose kind is not a report slot cannot be built.
            if (!IsReportKind(kind_)) {
                invalid = true;
                return {};
            }
            built = kind_;
        }
        // Push expects the built file at the data folder followed by the name returned here.
        return ctx_.converter->BuildUpload(built, chosen_, ctx_.dataFolder);
    }
    const char* remote = PushRemoteName(type);
    if (!remote) return {};
    // The controller takes a new translation only once told on the link.
    if (document && document->pushAnnounced) {
        const std::string failed = SendCommand("DC1", kUploadRefusedText);
        if (!failed.empty()) {
            ctx_.dialog.Message(failed);
            return {};
        }
    }
    return remote;
}

bool FilePush::ClearDirectory() {
    std::string listing;
    if (!ctx_.ftp.List("LIST", listing)) {
        FtpFailed();
        return false;
    }
    // An empty listing means the area is already clear, and no clear command is written.
    if (listing.empty()) return true;
    if (!ctx_.ftp.WriteBytes(CommandFile, "clear directory")) {
        FtpFailed();
        return false;
    }
    RenewSession(ctx_, 0);
    const int64_t start = ctx_.clock.NowMs();
    for (;;) {
        if (!ctx_.ftp.List("LIST", listing)) {
            FtpFailed();
            return false;
        }
        if (listing.empty()) return true;
        // A controller that never empties its area must not hold the window: the wait pumps and ends.
        if (ctx_.clock.NowMs() - start >= kClearDirectoryLimitMs) {
            ctx_.dialog.Message(kNotClearedText);
            return false;
        }
        ctx_.clock.SleepMs(kClearPollMs);
        ctx_.dialog.PumpMessages();
        // Cancel is checked only after a pump, because the pump is when the dialog can see the
        // click.
        if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
    }
}

bool FilePush::Upload(const std::string& staged, const std::string& remote) {
    // Without waiting on a FIFO of that name: only a regular file is sent.
    int fd = open(staged.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        ctx_.dialog.Message("Unable to read file: " + staged);
        return false;
    }
    const uint64_t size = uint64_t(st.st_size);
    uint64_t sent = 0, sinceUpdate = 0;
    bool readFailed = false;
    // The disk is read in larger blocks; the server gets 1400 bytes at a time.
    std::string block;
    size_t at = 0;
    // The bytes go under the name with ".tmp" added. Returning kAbortWrite on Cancel or a read
    // error stops the library's transfer.
    const bool written = ctx_.ftp.Write(remote + ".tmp", [&](char* buffer, size_t max) -> size_t {
        if (ctx_.dialog.CancelRequested()) return FtpClient::kAbortWrite;
        // A new 64 KiB block is read only when the last one is used up. At end of file read gives
        // 0, the block is left empty, and the 0 returned ends the upload.
        if (at == block.size()) {
            block.resize(kDiskBlock);
            ssize_t n = read(fd, block.data(), block.size());
            if (n < 0) {
                readFailed = true;
                return FtpClient::kAbortWrite;
            }
            block.resize(size_t(n));
            at = 0;
        }
        const size_t n = std::min(max, block.size() - at);
        std::memcpy(buffer, block.data() + at, n);
        at += n;
        sent += n;
        sinceUpdate += n;
        // Progress is updated each time more than size/40 bytes have passed, about 40 updates: a
        // 1,000,000-byte file updates after each 25,001 bytes. The size check avoids dividing by
        // zero for an empty file.
        if (size > 0 && sinceUpdate > size / 40) {
            ctx_.dialog.SetProgress(int(sent * 100 / size));
            sinceUpdate = 0;
        }
        ctx_.dialog.PumpMessages();
        return n;
    });
    close(fd);
    // Checked after close so the descriptor is released before the throw that Run catches.
    if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
    if (!written || readFailed) {
        // A read error stopped the write itself, so it is reported as the file's fault and not the
        // session's.
        if (readFailed) ctx_.dialog.Message("Unable to read file: " + staged);
        else FtpFailed();
        return false;
    }
    ctx_.dialog.SetProgress(100);
    RenewSession(ctx_, 0);
    // The final name appears only when the whole file is there, because the upload was written
    // under the ".tmp" name.
    if (!ctx_.ftp.Rename(remote + ".tmp", remote)) {
        FtpFailed();
        return false;
    }
    return true;
}

}  // namespace ferrolyn
