#pragma once
// Pushing a file to a controller: its type from its extension, the file the
// controller expects staged in the data folder (a copy, or one the report or
// equation-set editor builds), the upload under a temporary name and the
// rename that lets the controller take it up. A firmware image first has the
// controller empty its file area and may then start the update ("UF"); a
// translation is announced with "DC1"; a configuration goes through Push All.
#include <functional>
#include <string>

#include "model/TransferKind.h"
#include "transfer/LocalFiles.h"
#include "transfer/TransferContext.h"

namespace ferrolyn {

class ConfigSession;

struct PushOutcome {
    bool completed = false;
    bool endDialog = true;  // false: a user file's dialog stays open for the next file
};

class FilePush {
public:
    static constexpr int kClearDirectoryLimitMs = 60000;

    // session: the configuration document whose link carries "DC1" and "UF"
    // (null when the request named none).
    FilePush(TransferContext& ctx, TransferKind kind, std::string chosenPath, ConfigSession* session);
    // Opens a configuration file and runs its Push All; false when it could
    // not get online. Unset: the configuration cannot be pushed.
    std::function<bool(const std::string& path)> pushAll;

    // Throws fuError when the session cannot be renewed or a transfer
    // timed out. Cancel ends it with nothing staged left behind.
    PushOutcome Run();

private:
    PushOutcome Push();
    // The remote name of the staged file, "" when nothing is to be sent.
    std::string Prepare(TransferKind type, bool& invalid);
    bool ClearDirectory();
    bool Upload(const std::string& staged, const std::string& remote);
    // Sends a command on the document's link; "" when the reply came, else the message.
    std::string SendCommand(const char* command, const char* refusedText);
    // Shows why an operation of the session failed; throws for Cancel and
    // a time-out instead.
    void FtpFailed();

    TransferContext& ctx_;
    TransferKind kind_;
    std::string chosen_;
    ConfigSession* session_;
    FileRemover staged_;
};

}  // namespace ferrolyn
