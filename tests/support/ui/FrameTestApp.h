#pragma once
// Runs the real start-up (with the program's templates) in a sandbox: a
// temporary working folder holding the templates and a temporary profile.
#include <wx/docview.h>

#include <string>

#include "RecordingTransferRunner.h"
#include "Sandbox.h"
#include "base/Messages.h"
#include "base/ui/CConfigDocBase.h"

namespace ferrolyn {
class CFerrolynApp;
class CMainFrame;
}

struct FrameTestApp {
private:
    ferrolyn::test::Sandbox sandbox_;

public:
    std::string root;
    std::string profile;
    ferrolyn::RecordingMessageBackend messages;
    ferrolyn::CFerrolynApp* app = nullptr;
    // Set before Start: the program's own transfer runner (the file-transfer
    // dialog) instead of the recorder.
    bool realTransferRunner = false;
    // The recorder every document's pulls and pushes reach; null with the
    // real runner or before Start.
    RecordingTransferRunner* transfers = nullptr;

    FrameTestApp();
    ~FrameTestApp();
    // Start-up; profilePath empty: the sandbox's own.
    bool Start(const std::string& profilePath = {});
    void Stop();
    void Pump();
    ferrolyn::CMainFrame& Frame() const;
    wxDocManager& Docs() const;
    // A new configuration document through the framework's New.
    wxDocument* NewConfigDocument();
};

// Start-up with the sandbox's profile written with AutoConnect off, so that
// opening the template (whose address is not a loopback one) never dials out.
bool StartOffline(FrameTestApp& t);

// A configuration document whose link the test sets.
class TestConfigDoc : public ferrolyn::CConfigDocBase {
public:
    int linkState = 1;
    bool protocol = false;
    int port = 0;
    int address = 0;
    std::string ip;
    int updates = 0;

    int GetLinkState() const override { return linkState; }
    bool HasProtocol() const override { return protocol; }
    std::string GetProtocolDescription() const override { return "TCP/IP: " + ip + "/7734"; }
    int PortIndex() const override { return port; }
    int GetComAddress() const override { return address; }
    std::string GetIPAddressText() const override { return ip; }
    void UpdateAllViews(wxView* = nullptr, wxObject* = nullptr) override { ++updates; }
};

// Adds a test document as if the template had made it.
TestConfigDoc* AddTestDoc(wxDocManager& docs, wxDocTemplate* t, const std::string& title);

// A configuration document online as far as the frame asks (the link itself
// is never used): what an auxiliary document's transfer borrows. Over the
// network at ip, or on COM port when port > 0; of the current configuration
// template unless another is named. The document chooser picks the last one
// added.
TestConfigDoc* AddStandInConfig(FrameTestApp& t, const std::string& ip, const std::string& title = "site.tw4",
                                int port = 0, wxDocTemplate* configTemplate = nullptr);
