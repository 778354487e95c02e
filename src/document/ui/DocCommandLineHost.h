#pragma once
// Carries the program's own switches out on the running application: the
// document manager opens or creates the configuration document, its link
// connects, the framework saves it, the main window closes.
#include <wx/docview.h>

#include <functional>
#include <string>

#include "base/CommandLine.h"

namespace ferrolyn {

class CConfigDocBase;
class CFerrolynApp;
class DocumentLink;

// What a configuration document's terminal offers the command line.
class CommandLineMacroPlayer {
public:
    virtual ~CommandLineMacroPlayer() = default;
    // Runs "PLAY <argument>" and returns true; whenDone is called later,
    // once, with whether the macro started and ran to its end with no line
    // failing, and if not, why (empty when the macro said so itself).
    virtual bool PlayCommandLineMacro(const std::string& argument,
                                      std::function<void(bool ok, const std::string& why)> whenDone) = 0;
};

class DocCommandLineHost : public CommandLineHost {
public:
    explicit DocCommandLineHost(CFerrolynApp& app) : app_(app) {}

    bool OpenDocument(const std::string& path) override;
    bool NewDocument() override;
    bool SelectTarget() override;
    uint32_t GetIPAddress() override;
    void SetIPAddress(uint32_t address) override;
    bool EnsureOnline() override;
    void DropLink() override;
    bool ReopenLink() override;
    bool SaveAs(const std::string& path) override;
    void CloseMainWindow() override;
    bool PlayMacro(const std::string& argument, std::function<void(CommandLineHost&, bool ok)> then) override;
    void ReportLateStatus(int status) override;
    std::string LinkName() override;
    std::string PlayFailure() override { return playFailure_; }

private:
    // The target document, when it is still open.
    wxDocument* Target() const;

    CFerrolynApp& app_;
    wxDocument* document_ = nullptr;
    // The document "-load" opened: an imported previous-generation file
    // is not offered by the chooser, yet the script's switches act on it.
    CConfigDocBase* loaded_ = nullptr;
    DocumentLink* link_ = nullptr;
    std::string playFailure_;
};

int RunDocumentCommandLine(CFerrolynApp& app, const CommandLineOptions& options);

}  // namespace ferrolyn
