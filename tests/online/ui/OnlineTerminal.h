#pragma once
// A configuration document online against the simulator, with its terminal
// window open, for the terminal's window tests.
#include <arpa/inet.h>

#include <wx/utils.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "online/ui/CEmulatorView.h"
#include "resources/CommandIds.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"

namespace ferrolyn::test {

inline CEmulatorView* EmulatorOf(wxDocument& doc) {
    for (wxView* v : doc.GetViewsVector())
        if (auto* e = dynamic_cast<CEmulatorView*>(v)) return e;
    return nullptr;
}

// A configuration document online at `address` (the simulator there) with
// its terminal open.
struct OnlineTerminal {
    explicit OnlineTerminal(const std::string& address) {
        sim::SimulatorOptions options;
        options.address = address;
        sim = std::make_unique<sim::Simulator>(options);
        sim->Start();
        if (!StartOffline(t)) return;
        doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
        if (!doc) return;
        ConfigDocument& data = doc->Session().Document();
        in_addr a{};
        inet_pton(AF_INET, address.c_str(), &a);
        data.SetIPAddress(ntohl(a.s_addr));
        data.FormatIPAddress();
        if (doc->Connect(false, false) != kLinkOnline) return;
        t.Frame().DispatchCommand(ID_EMULATOR);
        t.Pump();
        view = EmulatorOf(*doc);
    }
    // Lets the event loop run (timers, posted macro steps) for a while.
    void Run(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            t.Pump();
            wxMilliSleep(5);
        }
    }
    void Type(const wxString& line) {
        view->CommandLine()->WriteText(line);
        t.Pump();
    }
    std::string Macro(const std::string& name, const std::string& text) {
        const std::string path = t.root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    wxString Status() const { return t.Frame().GetPaneText(0); }

    std::unique_ptr<sim::Simulator> sim;
    FrameTestApp t;
    CFerrolynDoc* doc = nullptr;
    CEmulatorView* view = nullptr;
};

}  // namespace ferrolyn::test
