#pragma once
// The transfer runner of window tests: keeps every request a document hands
// over instead of opening the file-transfer dialog, and runs the test's
// reaction, if any, in its place.
#include <functional>
#include <vector>

#include "shell/TransferRunner.h"

class RecordingTransferRunner : public ferrolyn::ITransferRunner {
public:
    void RunTransfer(const ferrolyn::TransferRequest& request) override {
        requests.push_back(request);
        if (onRun) onRun(request);
    }

    std::vector<ferrolyn::TransferRequest> requests;
    std::function<void(const ferrolyn::TransferRequest&)> onRun;
};
