#pragma once
// A document for the online check with no arms to probe: the check passes
// at once. The messages it would show are kept, or handed to `show`.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/OnlineCheck.h"

namespace ferrolyn::test {

struct NoArmsCheckDocument : OnlineCheckDocument {
    int GetArmCount() override { return 0; }
    int ArmAddress(int) override { return 0; }
    int StationAddress() override { return 1; }
    TarnProtocol* GetProtocol() override { return nullptr; }
    void OnOffline() override {}
    std::optional<std::string> NumPhysicalArmsText() override { return "0"; }
    void ShowCheckMessage(const std::string& text) override {
        shown.push_back(text);
        if (show) show(text);
    }
    std::vector<std::string> shown;
    std::function<void(const std::string&)> show;
};

}  // namespace ferrolyn::test
