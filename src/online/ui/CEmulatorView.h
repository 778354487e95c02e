#pragma once
// The terminal emulator: a further window of a configuration document in
// which the user types controller commands (or plays macros) and reads the
// replies. The window holds the controls; EmulatorSession does the work.
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>

#include "document/ui/DocCommandLineHost.h"
#include "online/EmulatorSession.h"

class wxChoice;
class wxKeyEvent;
class wxTextCtrl;

namespace ferrolyn {

class CEmulatorFrame;
class CFerrolynDoc;
class CMainFrame;

class CEmulatorView : public wxView, public CommandLineMacroPlayer {
public:
    static constexpr int kHelpContext = 128;

    CEmulatorView();
    ~CEmulatorView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    // Titles the window, fills the arm list, brings the command panels.
    void OnInitialUpdate();
    void OnUpdate(wxView* sender, wxObject* hint) override;
    // Closing the terminal leaves the document open; refused while a line runs.
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    // The command line changed (typing, Enter, a button).
    void OnChangeCommand();
    // A command button of the ribbon: its text into the command line.
    void OnCommandButton(int id);
    // One macro step, posted by the session.
    void ExecuteLine();
    // Up and Down in the command line; false for any other key.
    bool OnHistoryKey(int keyCode);
    // "-play": runs "PLAY <argument>"; whenDone is told, from the event
    // loop, whether the macro ran to its end without a failed line.
    bool PlayCommandLineMacro(const std::string& argument,
                              std::function<void(bool ok, const std::string& why)> whenDone) override;

    // The ribbon's command panels, shown while any terminal is open.
    static void BuildCommandRibbon(CMainFrame& frame);
    static void RemoveCommandRibbon(CMainFrame& frame);
    static int OpenViewCount();

    bool IsRunning() const { return session_ && session_->Running(); }
    EmulatorSession& Session() { return *session_; }
    CFerrolynDoc* Document() const;
    wxTextCtrl* CommandLine() const { return command_; }
    wxTextCtrl* TranscriptControl() const { return transcript_; }
    wxChoice* ArmList() const { return arms_; }
    CEmulatorFrame* Frame() const { return frame_; }
    int HelpContext() const { return helpContext_; }

private:
    class Host;
    friend class Host;

    void FillArmList();
    void SelectArmEntry(int arm);
    void OnArmSelected();
    void OnCommandKey(wxKeyEvent& event);
    void BindEditCommands();
    void Later(std::function<void()> action);
    void FinishPlay(bool ok);

    CMainFrame* mainFrame_ = nullptr;
    CEmulatorFrame* frame_ = nullptr;
    wxTextCtrl* command_ = nullptr;
    wxTextCtrl* transcript_ = nullptr;
    wxChoice* arms_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<EmulatorSession> session_;
    std::function<void(bool, const std::string&)> playDone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialised_ = false;
    bool changePending_ = false;
    int helpContext_ = kHelpContext;

    wxDECLARE_DYNAMIC_CLASS(CEmulatorView);
};

}  // namespace ferrolyn
