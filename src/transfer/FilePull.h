#pragma once
// Pulling a file from a controller: a request written into its request
// file, polls of its directory on fresh sessions until the produced file is
// complete, the download into the data folder, the conversion the kind
// needs, and the result moved to the path the user chose.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/TransferKind.h"
#include "transfer/LocalFiles.h"
#include "transfer/TransferContext.h"

namespace ferrolyn {

// The size of the listing line whose name field is exactly `name`: the
// decimal number in the 12 characters that start 26 characters before the
// name. None when no line names it or the line is too short.
std::optional<uint64_t> ListedSize(const std::string& listing, const std::string& name);
bool IsListed(const std::string& listing, const std::string& name);

// `path`, or when a file of that name exists the first free "base_NN.ext"
// beside it (the extension taken from the file name only).
std::string FreeFileName(const std::string& path, const std::function<bool(const std::string&)>& exists);

struct PullOutcome {
    bool completed = false;
    std::string savedPath;  // where the result went (a free name when the chosen one was taken)
    std::optional<TransferKind> openKind;  // the kind whose template should open savedPath
    bool endDialog = true;
};

class FilePull {
public:
    // `chosenPath`: the path box's text; doNotOpen from the request.
    FilePull(TransferContext& ctx, TransferKind kind, std::string chosenPath, bool doNotOpen);
    // Throws fuError when the session cannot be renewed or a transfer
    // timed out. Cancel ends it with nothing kept.
    PullOutcome Run();

private:
    struct PollFailure {
        std::string why;
    };
    // The session's last failure, as a poll failure.
    PollFailure Failure() const;
    // Ends the pull with a message and nothing kept.
    struct Refused {
        std::string message;
    };
    void Pull(PullOutcome& out);
    // Runs op; on failure renews the session after 200 ms and tries again,
    // at most 11 times in all and not once a minute has passed. False
    // after the last failure; Cancel and a time-out end it at once.
    bool Retry(const std::function<bool()>& op);
    // Polls until the file is complete (its size) or the time-out (0).
    uint64_t Poll();
    // The file into tempPath, exactly as long as listed.
    void Download(uint64_t size, const std::string& tempPath);
    std::string MoveToChosen(const std::string& result);
    void FailedRequest();

    TransferContext& ctx_;
    TransferKind kind_;
    std::string chosen_;
    bool doNotOpen_;
    std::string remote_;
    std::string mark_;
    int64_t start_ = 0;
    int64_t timeout_ = 10000;
    int phase_ = 0;
    std::string previous_;
    std::string current_;
    bool downloading_ = false;
    // What the user is told of the polling's latest failure; empty once the
    // controller answers again.
    std::string failed_;
    // The file received, until it has gone where it belongs.
    FileRemover temp_;
};

}  // namespace ferrolyn
