#pragma once
// The transfer runner of window tests: keeps every request a document hands
// over instead of opening the file-transfer dialog, and runs the test's
// reaction, if any, in its place.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/TransferRunner.h"

class RecordingTransferRunner : public ferrolyn::ITransferRunner {
public:
    void RunTransfer(const ferrolyn::TransferRequest& request) override {
        requests.push_back(request);
        if (onRun) onRun(request);
    }

    void RunDownload(const std::string& controllerAddress, ferrolyn::ConfigSession* session) override {
        downloads.push_back({controllerAddress, session});
    }

    std::vector<ferrolyn::TransferRequest> requests;
    // The download dialogs asked for: the controller's address and the session.
    std::vector<std::pair<std::string, ferrolyn::ConfigSession*>> downloads;
    std::function<void(const ferrolyn::TransferRequest&)> onRun;
};
