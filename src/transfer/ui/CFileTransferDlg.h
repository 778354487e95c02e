#pragma once
// "Ferrolyn File Transfer": the one modal window through which a file moves
// between the tool and a controller's file server. The user chooses a local
// path; Start opens the FTP session, runs the pull or push worker and closes
// the session. The workers keep the window alive through PumpMessages; while
// one runs the window cannot be closed.
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>

#include "frame/TransferRunner.h"
#include "model/TransferKind.h"
#include "platform/Clock.h"
#include "transfer/TransferContext.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

namespace ferrolyn {

// What the dialog works with beyond the request.
struct TransferServices {
    explicit TransferServices(Clock& waits) : clock(waits) {}
    // What the workers and the FTP session wait on; it pumps the window.
    Clock& clock;
    std::string dataFolder;  // ends with "/"
    ControllerFileConverter* converter = nullptr;
    // Opens a configuration file and runs its Push All; false when it could
    // not get online.
    std::function<bool(const std::string& path)> pushAll;
    // Opens a pulled file with the template of its kind.
    std::function<void(TransferKind kind, const std::string& path)> openResult;
    // The report slot for a report file the user chose; -1 for Cancel.
    std::function<int()> chooseReportSlot;
    unsigned ftpPort = kControllerFtpPort;  // only tests use another
    int ftpTimeoutSeconds = FtpClient::kDefaultTimeoutSeconds;
};

class CFileTransferDlg : public wxDialog, public ITransferDialog {
public:
    enum ControlId {
        IDC_PATH = 1007,
        IDC_BROWSE = 1003,
        IDC_PROMPT = 1009,
        IDC_START = 1010,
        IDC_EXIT = 1011,
        IDC_PROGRESS = 1013,
        IDC_STATUS_LABEL = 1018,
        IDC_STATUS = 1017,
    };

    CFileTransferDlg(wxWindow* parent, const TransferRequest& request, TransferServices services);
    ~CFileTransferDlg() override;

    // Start's work (button 1010): validates the path, then connects and runs
    // the worker, or, while a pull runs, asks it to stop.
    void Start();
    // After the modal loop: the connection error of a firmware transfer
    // (fuError), -1 when there was none. Other kinds show theirs at once.
    int ErrorCode() const { return errorCode_; }

    // The chooser's filter: the kind's own, then all files.
    const wxString& Filter() const { return filter_; }
    const wxString& DefaultExtension() const { return defaultExtension_; }
    bool Working() const { return working_; }

    wxTextCtrl* PathCtrl() const { return path_; }
    wxButton* BrowseButton() const { return browse_; }
    wxButton* StartButton() const { return start_; }
    wxButton* ExitButton() const { return exit_; }
    wxStaticText* PromptText() const { return prompt_; }
    wxStaticText* StatusText() const { return status_; }
    wxGauge* Progress() const { return progress_; }

    // ITransferDialog
    void SetStatus(const std::string& text) override;
    void SetProgress(int percent) override;
    void PumpMessages() override;
    bool CancelRequested() const override { return cancel_; }
    void SetCancellable(bool cancellable) override;
    void EnableControls(bool enable) override;
    void EnableStart(bool enable) override;
    void SetPath(const std::string& path) override;
    int Message(const std::string& text, unsigned type = MB_OK) override;
    int ChooseReportSlot() override;
    void OpenPulled(TransferKind kind, const std::string& path) override;

private:
    void BuildControls();
    void BuildFilter();
    void OnBrowse(wxCommandEvent& event);
    void OnStartButton(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPathText(wxCommandEvent& event);
    // Ends the modal loop (or hides a modeless test window).
    void Finish(int code);
    // Cancel while a worker runs: the worker sees the flag at its next check.
    void RequestCancel();
    // Exit while the session connects: stop it, then end the dialog.
    void StopAndExit();
    bool PathIsValid(const std::string& path) const;
    void RunWorker(const std::string& chosen);

    TransferRequest request_;
    TransferServices services_;
    wxString filter_;
    wxString defaultExtension_;
    bool closeAfter_ = true;
    bool working_ = false;    // a worker runs: no close, no Escape
    bool running_ = false;    // Start reads "Cancel"
    bool startDoubleClicked_ = false;  // the last press on Start was a double click's second
    bool cancel_ = false;
    bool exitRequested_ = false;  // Exit while connecting: end quietly
    bool closeEnabled_ = true;
    bool restoreDrops_ = false;
    int errorCode_ = -1;
    int64_t lastPumpMs_ = 0;

    wxTextCtrl* path_ = nullptr;
    wxButton* browse_ = nullptr;
    wxStaticText* prompt_ = nullptr;
    wxButton* start_ = nullptr;
    wxButton* exit_ = nullptr;
    wxGauge* progress_ = nullptr;
    wxStaticText* status_ = nullptr;
};

// The chooser's form of a filter "Name|*.ext|...": each pattern in its lower
// and upper case, since the file chooser matches case-sensitively.
wxString BothCaseFilter(const std::string& filter);

}  // namespace ferrolyn
