#include "transfer/FilePull.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "model/DocumentTypes.h"
#include "model/TransferKind.h"
#include "platform/TempFile.h"
#include "transfer/LocalFiles.h"

namespace ferrolyn {
namespace {

constexpr int kAttempts = 11;
constexpr int kRequestPauseMs = 500;
constexpr int kPollPauseMs = 200;
constexpr int kRetryPauseMs = 200;
constexpr size_t kMarkBytes = 255;
constexpr int kSilentFailures = 9;
constexpr size_t kDiskBlock = 1 << 16;
// How long one operation may go on failing, its retries included.
constexpr int64_t kOperationBoundMs = 60000;

constexpr const char* kErrorText = "An unexpected error occured, please try again...\nError:\n";
constexpr const char* kTooLargeText =
    "The Tarnwick lists %s at %llu bytes, more than the %llu MiB it can hold. Nothing was pulled.";
constexpr const char* kShortText =
    "The Tarnwick sent %llu of the %llu bytes it listed for %s. The file was not kept; please try again.";
constexpr const char* kLongText =
    "The Tarnwick sent more than the %llu bytes it listed for %s. The file was not kept; please try again.";

// The lines of a listing, without their line ends.
std::vector<std::string_view> Lines(const std::string& listing) {
    std::vector<std::string_view> out;
    std::string_view rest(listing);
    while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    }
    return out;
}

// The line's name field is `name` when the line ends with a blank and the name.
// Whole names, not substrings: the mark ".name" holds the name, and its size is not the file's.
bool NamesIt(std::string_view line, const std::string& name) {
    return line.size() > name.size() && line.substr(line.size() - name.size()) == name &&
           line[line.size() - name.size() - 1] == ' ';
}

}  // namespace

std::optional<uint64_t> ListedSize(const std::string& listing, const std::string& name) {
    for (std::string_view line : Lines(listing)) {
        if (!NamesIt(line, name)) continue;
        const size_t at = line.size() - name.size();
        if (at < 26) return std::nullopt;
        std::string_view field = line.substr(at - 26, 12);
        size_t i = field.find_first_not_of(' ');
        if (i == std::string_view::npos || field[i] < '0' || field[i] > '9') return std::nullopt;
        uint64_t size = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) size = size * 10 + uint64_t(field[i] - '0');
        return size;
    }
    return std::nullopt;
}

bool IsListed(const std::string& listing, const std::string& name) {
    for (std::string_view line : Lines(listing))
        if (NamesIt(line, name)) return true;
    return false;
}

std::string FreeFileName(const std::string& path, const std::function<bool(const std::string&)>& exists) {
    if (!exists(path)) return path;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = path.substr(folder.size());
    const size_t dot = file.rfind('.');
    const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    for (int n = 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "_%02d", n);
        std::string candidate = folder + base + number + ext;
        if (!exists(candidate)) return candidate;
    }
}

FilePull::FilePull(TransferContext& ctx, TransferKind kind, std::string chosenPath, bool doNotOpen)
    : ctx_(ctx), kind_(kind), chosen_(std::move(chosenPath)), doNotOpen_(doNotOpen) {}

bool FilePull::Retry(const std::function<bool()>& op) {
    const int64_t first = ctx_.clock.NowMs();
    for (int attempt = 1;; ++attempt) {
        if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
        if (op()) return true;
        ThrowIfEnded(ctx_.ftp);
        if (ctx_.ftp.LastFailure() == FtpFailure::TooLarge) throw Refused{FailureText(ctx_.ftp)};
        // Attempts that each fail slowly must not add up to an endless wait.
        if (attempt == kAttempts || ctx_.clock.NowMs() - first >= kOperationBoundMs) return false;
        ctx_.ftp.Disconnect();
        ctx_.clock.SleepMs(kRetryPauseMs);
        ctx_.dialog.PumpMessages();
        if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
        ConnectSession(ctx_.ftp);
    }
}

FilePull::PollFailure FilePull::Failure() const { return PollFailure{FailureReason(ctx_.ftp)}; }

void FilePull::FailedRequest() {
    // The controller never saw a request: say why, and leave the dialog usable.
    ctx_.dialog.Message(FailureText(ctx_.ftp), MB_OK | MB_ICONERROR);
    ctx_.dialog.EnableControls(true);
}

PullOutcome FilePull::Run() {
    PullOutcome out;
    try {
        Pull(out);
    } catch (const TransferCancelled&) {
        temp_.Remove();
        // Once the file came, Cancel only keeps it from being used.
        if (!downloading_) ctx_.dialog.Message("Request Cancelled.");
        out = PullOutcome{};
    } catch (const Refused& refused) {
        temp_.Remove();
        ctx_.dialog.Message(refused.message);
        out = PullOutcome{};
    }
    return out;
}

void FilePull::Pull(PullOutcome& out) {
    // Keep-alive: a session that went stale is renewed before anything is asked.
    std::string listing;
    if (!ctx_.ftp.List("LIST", listing)) {
        ThrowIfEnded(ctx_.ftp);
        if (ctx_.ftp.LastFailure() == FtpFailure::TooLarge) throw Refused{FailureText(ctx_.ftp)};
        RenewSession(ctx_, 0);
        if (!ctx_.ftp.IsConnected()) return;
    }
    ctx_.dialog.EnableControls(false);

    const TransferKindInfo* info = FindTransferKind(kind_);
    if (!info || !info->keyword) {
        ctx_.dialog.Message("Invalid file transfer attempted...");
        ctx_.dialog.EnableControls(true);
        ctx_.dialog.EnableStart(false);
        ctx_.dialog.SetPath("");
        out.endDialog = false;
        return;
    }
    remote_ = info->remoteName;
    mark_ = "." + remote_;

    start_ = ctx_.clock.NowMs();
    const std::string request = std::string("get ") + info->keyword;
    if (!Retry([&] { return ctx_.ftp.WriteBytes(CommandFile, request); })) {
        FailedRequest();
        return;
    }
    ctx_.clock.SleepMs(kRequestPauseMs);

    const std::string temp = ctx_.dataFolder + remote_ + ".tmp";
    uint64_t size = 0;
    // The same failure again and again is one failure to the user.
    std::string shown;
    for (int failures = 0;;) {
        try {
            size = Poll();
            if (size > 1) Download(size, temp);
            break;
        } catch (const PollFailure& failure) {
            downloading_ = false;
            temp_.Remove();
            ++failures;
            failed_ = kErrorText + failure.why.substr(0, 256);
            if (failures > kSilentFailures && failed_ != shown) {
                shown = failed_;
                ctx_.dialog.Message(shown);
            }
            RenewSession(ctx_, kPollPauseMs);
        }
    }
    if (size <= 1) {
        // Polling that ended on a failure did not find the controller
        // without information: it could not ask, or could not fetch.
        if (failed_.empty()) ctx_.dialog.Message("No information to pull from the Tarnwick.");
        else if (failed_ != shown) ctx_.dialog.Message(failed_);
        return;
    }

    ctx_.dialog.SetStatus("Processing file...");
    std::string result = temp;
    const DocumentType* document = DocumentTypeOfTransfer(kind_);
    // A document the controller holds in a format of its own is converted;
    // the others come as the databases they are.
    const bool converted = document && document->controllerFormat;
    if (document && !converted) {
        result = temp + ".sqlite";
        if (MoveReplacing(temp, result)) temp_.Hold(result);
        else result = temp;
    } else if (converted) {
        // The converter reads the file under the name its type gives it
        // (a report's by its slot).
        const size_t slot = IsReportKind(kind_) ? size_t(ReportSlotOf(kind_)) : 0;
        const bool named = slot < document->controllerFiles.size();
        const std::string local = named ? ctx_.dataFolder + document->controllerFiles[slot] : std::string();
        const bool moved = named && MoveReplacing(temp, local);
        if (moved) temp_.Hold(local);
        std::string reason;
        const bool saved = moved && ctx_.converter && ctx_.converter->SavePulled(kind_, local, chosen_, reason);
        temp_.Remove();
        if (!saved) {
            // One box, naming the controller's file (the user's path was
            // never written), with the reason when the conversion gave one.
            ctx_.dialog.Message("Unable to load file: " + remote_ + ". Please try the download again." +
                                (reason.empty() ? std::string() : "\n\n" + reason));
            ctx_.dialog.EnableControls(true);
            return;
        }
        out.savedPath = chosen_;
    }
    if (!converted) {
        out.savedPath = MoveToChosen(result);
        if (out.savedPath.empty()) return;
        temp_.Remove();
    }
    // The status says the transfer is over, the pulled document opens
    // behind the dialog, and then the dialog says so.
    ctx_.dialog.SetStatus("Finished Downloading / Ready");
    if (!doNotOpen_ && document) {
        out.openKind = document->transferKind;
        ctx_.dialog.OpenPulled(*out.openKind, out.savedPath);
    }
    ctx_.dialog.Message("File transfer complete.");
    out.completed = true;
}

uint64_t FilePull::Poll() {
    for (;;) {
        if (ctx_.clock.NowMs() - start_ >= timeout_) return 0;
        if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
        RenewSession(ctx_, kPollPauseMs);
        std::string listing;
        if (!Retry([&] { return ctx_.ftp.List("LIST -al", listing); })) throw Failure();
        // The controller answers again: an earlier failure is over.
        failed_.clear();
        bool inProgress = false;
        if (IsListed(listing, mark_)) {
            previous_ = current_;
            std::string read;
            if (!Retry([&] { return ctx_.ftp.ReadSome(mark_, kMarkBytes, read); })) throw Failure();
            current_ = read;
            inProgress = true;
            if (phase_ == 0) {
                ctx_.dialog.SetStatus("Requesting Data...");
                phase_ = 1;
                start_ = ctx_.clock.NowMs();
                timeout_ = FindTransferKind(kind_)->timeoutMs;
            } else {
                ctx_.dialog.SetStatus(std::string("Collecting Data. Should not take more than ") +
                                      FindTransferKind(kind_)->waitText);
                // Unchanged only when this read gave exactly the last read's bytes.
                if (current_ == previous_) inProgress = false;
            }
        }
        if (!inProgress) {
            if (!Retry([&] { return ctx_.ftp.List("LIST -al", listing); })) throw Failure();
            if (auto size = ListedSize(listing, remote_); size && *size > 1) return *size;
        }
        ctx_.clock.SleepMs(kPollPauseMs);
        ctx_.dialog.PumpMessages();
    }
}

void FilePull::Download(uint64_t size, const std::string& tempPath) {
    char text[512];
    if (size > kMaxControllerFile) {
        std::snprintf(text, sizeof text, kTooLargeText, remote_.c_str(), static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(kMaxControllerFile >> 20));
        throw Refused{text};
    }
    ctx_.dialog.SetStatus("Downloading file...");
    downloading_ = true;
    RemoveFile(tempPath);  // a stale one from an interrupted run
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw PollFailure{"Unable to save file: " + tempPath};
    temp_.Hold(tempPath);
    uint64_t done = 0;
    bool writeFailed = false;
    bool tooLong = false;
    // The pieces come 1400 bytes at a time; the disk is written in larger blocks.
    std::string block;
    auto flush = [&] {
        for (size_t put = 0; put < block.size();) {
            ssize_t w = write(fd, block.data() + put, block.size() - put);
            if (w <= 0) {
                writeFailed = true;
                return false;
            }
            put += size_t(w);
        }
        block.clear();
        return true;
    };
    auto sink = [&](const char* data, size_t n) {
        if (ctx_.dialog.CancelRequested()) return false;
        // More than was listed is no longer the listed file, and a server
        // that never stops would fill the disk.
        if (n > size - done) {
            tooLong = true;
            return false;
        }
        block.append(data, n);
        if (block.size() >= kDiskBlock && !flush()) return false;
        done += n;
        ctx_.dialog.SetProgress(int(done * 100 / size));
        ctx_.dialog.PumpMessages();
        return true;
    };
    // Only the opening is retried: once bytes have come, a failure is passed on.
    bool brokenOff = false;
    const bool read = Retry([&] {
        if (ctx_.ftp.Read(remote_, sink)) return true;
        if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
        ThrowIfEnded(ctx_.ftp);
        brokenOff = done > 0 || writeFailed || tooLong;
        return brokenOff;
    });
    // Not flushed to disk: this file is a stage on the way, and what is put
    // in place is a copy of it that is flushed before it replaces anything;
    // a flush here would only write the same bytes to disk twice.
    const bool flushed = flush();
    const bool synced = close(fd) == 0 && flushed;
    if (ctx_.dialog.CancelRequested()) throw TransferCancelled{};
    if (tooLong) {
        std::snprintf(text, sizeof text, kLongText, static_cast<unsigned long long>(size), remote_.c_str());
        throw Refused{text};
    }
    if (writeFailed || !synced) throw PollFailure{"Unable to save file: " + tempPath};
    if (!read || brokenOff) throw Failure();
    // A transfer the server closed as complete, short of what it listed,
    // is a cut-off file.
    if (done != size) {
        std::snprintf(text, sizeof text, kShortText, static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(size), remote_.c_str());
        throw Refused{text};
    }
    ctx_.dialog.SetProgress(100);
}

std::string FilePull::MoveToChosen(const std::string& result) {
    std::string target = FreeFileName(chosen_, FileExists);
    // Staged in the target's own folder and renamed into place when whole,
    // so a full disk or another file system leaves nothing half-written
    // there; a link planted at the name is followed only as the kernel would.
    std::string reason;
    if (!ReplaceFileWithCopy(result, target, reason)) {
        ctx_.dialog.Message("Unable to save file: " + target + "\n\n" + reason);
        return {};
    }
    if (target != chosen_) {
        ctx_.dialog.Message("Save Warning:\nFile \"" + chosen_ + "\" already exists!\nSaved file as \"" + target +
                            "\" instead.");
    }
    return target;
}

}  // namespace ferrolyn
