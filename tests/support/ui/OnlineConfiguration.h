#pragma once
// A simulated controller on its own loopback address, and a new
// configuration document of the running program online with it.
#include <cstdint>
#include <memory>
#include <string>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "sim/Simulator.h"

namespace ferrolyn::test {

inline std::unique_ptr<sim::Simulator> StartSimulator(const std::string& address) {
    sim::SimulatorOptions options;
    options.address = address;
    auto s = std::make_unique<sim::Simulator>(options);
    s->Start();
    return s;
}

// A new configuration through the framework's New, connected to the
// controller at ip (host order); null when it did not come online.
inline CFerrolynDoc* OnlineConfiguration(FrameTestApp& t, uint32_t ip) {
    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    if (!doc) return nullptr;
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(ip);
    data.FormatIPAddress();
    return doc->Connect(false, false) == kLinkOnline ? doc : nullptr;
}

}  // namespace ferrolyn::test
