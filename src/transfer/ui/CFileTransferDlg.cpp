#include "transfer/ui/CFileTransferDlg.h"

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "model/DocumentTypes.h"
#include "platform/ui/WxText.h"
#include "base/Messages.h"
#include "transfer/FilePull.h"
#include "transfer/FilePush.h"
#include "transfer/ui/CReportDestDlg.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

constexpr int kPumpEveryMs = 20;



std::string Cased(std::string text, int (*to)(int)) {
    std::transform(text.begin(), text.end(), text.begin(), [to](unsigned char c) { return char(to(c)); });
    return text;
}

}  // namespace

wxString BothCaseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < filter.size();) {
        size_t bar = filter.find('|', at);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(at, bar - at));
        at = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (size_t at = 0; at <= parts[i + 1].size();) {
            size_t semi = parts[i + 1].find(';', at);
            if (semi == std::string::npos) semi = parts[i + 1].size();
            const std::string p = parts[i + 1].substr(at, semi - at);
            at = semi + 1;
            if (p.empty()) continue;
            for (const std::string& variant : {Cased(p, ::tolower), Cased(p, ::toupper)}) {
                const std::string item = (patterns.empty() ? "" : ";") + variant;
                if (patterns.find(variant) == std::string::npos) patterns += item;
            }
        }
        if (!out.empty()) out += "|";
        out += parts[i] + "|" + patterns;
    }
    return ToWx(out);
}

CFileTransferDlg::CFileTransferDlg(wxWindow* parent, const TransferRequest& request, TransferServices services)
    : wxDialog(parent, wxID_ANY, "Ferrolyn File Transfer"), request_(request), services_(std::move(services)) {
    closeAfter_ = request_.kind != TransferKind::UserFile;
    BuildFilter();
    BuildControls();

    // Ready: a document that pushes itself shows its own file; everything
    // else waits for the user's path.
    SetStatus("Ready");
    const bool push = request_.direction == TransferDirection::Push;
    prompt_->SetLabel(push ? "Please select upload file:" : "Please select save location:");
    const bool ownFile =
        push && request_.kind != TransferKind::Firmware && request_.kind != TransferKind::UserFile;
    if (ownFile) {
        path_->ChangeValue(ToWx(request_.localPath));
        path_->Enable(false);
        browse_->Enable(false);
        start_->Enable(true);
    } else {
        start_->Enable(false);
    }
    // Files dropped on the main window would open documents under the transfer.
    if (parent && parent->GetDropTarget()) {
        parent->DragAcceptFiles(false);
        restoreDrops_ = true;
    }
}

CFileTransferDlg::~CFileTransferDlg() {
    if (restoreDrops_ && GetParent() && !GetParent()->GetDropTarget()) GetParent()->DragAcceptFiles(true);
}

void CFileTransferDlg::BuildFilter() {
    const TransferKind kind = request_.kind;
    std::string filter;
    if (kind == TransferKind::UserFile) {
        // Every file a controller takes: the documents of the current formats.
        for (const DocumentType& type : DocumentTypes()) filter += TransferFileFilter(type.transferKind);
    } else {
        filter = TransferFileFilter(kind);
        defaultExtension_ = ToWx(TransferFileExtension(kind));
    }
    filter_ = BothCaseFilter(filter);
    filter_ += filter_.empty() ? "All Files (*.*)|*" : "|All Files (*.*)|*";
}

void CFileTransferDlg::BuildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    prompt_ = new wxStaticText(this, IDC_PROMPT, "Please select file to upload:");
    top->Add(prompt_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    path_ = new wxTextCtrl(this, IDC_PATH, wxString(), wxDefaultPosition, wxSize(360, -1));
    browse_ = new wxButton(this, IDC_BROWSE, "Browse...");
    pathRow->Add(path_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    pathRow->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(pathRow, 0, wxEXPAND | wxALL, 10);
    progress_ = new wxGauge(this, IDC_PROGRESS, 100, wxDefaultPosition, wxSize(-1, 18));
    top->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    statusRow->Add(new wxStaticText(this, IDC_STATUS_LABEL, "Status:"), 0, wxRIGHT, 6);
    status_ = new wxStaticText(this, IDC_STATUS, "Disconnected", wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    statusRow->Add(status_, 1, wxEXPAND);
    top->Add(statusRow, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    start_ = new wxButton(this, IDC_START, "Start");
    exit_ = new wxButton(this, IDC_EXIT, "Exit");
    buttons->AddStretchSpacer();
    buttons->Add(start_, 0, wxRIGHT, 6);
    buttons->Add(exit_, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, path_, IDC_START);
    SetEscapeId(IDC_EXIT);

    Bind(wxEVT_BUTTON, &CFileTransferDlg::OnBrowse, this, IDC_BROWSE);
    Bind(wxEVT_BUTTON, &CFileTransferDlg::OnStartButton, this, IDC_START);
    Bind(wxEVT_BUTTON, &CFileTransferDlg::OnExit, this, IDC_EXIT);
    Bind(wxEVT_TEXT, &CFileTransferDlg::OnPathText, this, IDC_PATH);
    Bind(wxEVT_CLOSE_WINDOW, &CFileTransferDlg::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CFileTransferDlg::OnCharHook, this);
    // A double click on Start is one Start: its second click would land on
    // the Cancel that Start has become and stop what it began. Each press
    // says whether it is the second of a double click.
    start_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        startDoubleClicked_ = false;
        e.Skip();
    });
    start_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        startDoubleClicked_ = true;
        e.Skip();
    });
}

void CFileTransferDlg::OnBrowse(wxCommandEvent&) {
    const bool pull = request_.direction == TransferDirection::Pull;
    wxString defaultExt = defaultExtension_;
    if (defaultExt.StartsWith(".")) defaultExt = defaultExt.Mid(1);
    wxFileDialog chooser(this, wxFileSelectorPromptStr, wxString(), wxString(), filter_,
                         pull ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    if (chooser.ShowModal() != wxID_OK) return;
    wxString chosen = chooser.GetPath();
    if (pull && !defaultExt.empty() && chosen.AfterLast('/').Find('.') == wxNOT_FOUND) chosen += "." + defaultExt;
    path_->ChangeValue(chosen);
    if (!pull) {
        struct stat st {};
        if (stat(ToUtf8(chosen).c_str(), &st) != 0) {
            Message("Invalid File Path");
            start_->Enable(false);
            return;
        }
    }
    start_->Enable(true);
}

void CFileTransferDlg::OnPathText(wxCommandEvent&) {
    // A typed path is as good as a chosen one; Start checks it.
    if (!working_ && path_->IsEnabled()) start_->Enable(!path_->GetValue().empty());
}

bool CFileTransferDlg::PathIsValid(const std::string& path) const {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CFileTransferDlg::OnStartButton(wxCommandEvent&) {
    const bool second = startDoubleClicked_;
    startDoubleClicked_ = false;
    if (second && running_) return;
    Start();
}

void CFileTransferDlg::Start() {
    const std::string chosen = ToUtf8(path_->GetValue());
    if (running_) {
        RequestCancel();
        return;
    }
    if (working_) return;
    if (!PathIsValid(chosen)) {
        Message("Please enter a valid file path.");
        return;
    }
    RunWorker(chosen);
}

void CFileTransferDlg::RunWorker(const std::string& chosen) {
    working_ = true;
    cancel_ = false;
    exitRequested_ = false;
    progress_->SetValue(0);
    // The connect and the login may wait on a server that does not answer:
    // from Start on, Cancel and Exit stop them.
    SetCancellable(true);
    FtpClient ftp(request_.controllerAddress, services_.ftpPort, services_.clock, [this] { return cancel_; });
    ftp.SetTimeouts(services_.ftpTimeoutSeconds);
    TransferContext ctx{ftp, *this, services_.clock, services_.dataFolder, services_.converter};
    bool end = true;
    try {
        SetStatus("Connecting...");
        ConnectSession(ftp);
        SetStatus("Connected / Ready");
        if (request_.direction == TransferDirection::Pull) {
            FilePull pull(ctx, request_.kind, chosen, request_.doNotOpen);
            PullOutcome outcome = pull.Run();
            end = outcome.endDialog;
        } else {
            FilePush push(ctx, request_.kind, chosen, request_.session);
            push.pushAll = services_.pushAll;
            PushOutcome outcome = push.Run();
            end = outcome.endDialog || closeAfter_;
        }
        ftp.Disconnect();
    } catch (fuError code) {
        ftp.Disconnect();
        if (request_.kind == TransferKind::Firmware) errorCode_ = code;
        else Message(GetErrorText(code));
        end = true;
    } catch (const TransferCancelled&) {
        // Stopped before a worker ran (each worker ends its own Cancel): a
        // pull's Cancel says so as it does later on; Exit just closes.
        ftp.Disconnect();
        if (request_.direction == TransferDirection::Pull && !exitRequested_) Message("Request Cancelled.");
        end = true;
    }
    if (exitRequested_) end = true;
    running_ = false;
    working_ = false;
    start_->SetLabel("Start");
    if (end) {
        Finish(wxID_OK);
        return;
    }
    // The dialog stays for another transfer. The button the user pressed
    // may be greyed now, and a greyed control takes no keys: Escape would do
    // nothing. The focus goes where the next transfer starts.
    wxWindow* focus = FindFocus();
    if (!focus || !focus->IsEnabled() || wxGetTopLevelParent(focus) != this) {
        if (path_->IsEnabled()) path_->SetFocus();
        else exit_->SetFocus();
    }
}

void CFileTransferDlg::Finish(int code) {
    if (IsModal()) EndModal(code);
    else Hide();
}

void CFileTransferDlg::OnExit(wxCommandEvent&) {
    if (!working_) Finish(wxID_CANCEL);
    else if (closeEnabled_) StopAndExit();
}

void CFileTransferDlg::RequestCancel() {
    cancel_ = true;
    running_ = false;
    SetStatus("Canceling Request...");
    start_->SetLabel("Start");
    start_->Enable(false);
}

void CFileTransferDlg::StopAndExit() {
    // Still connecting (a worker disables Exit while it runs): the session
    // stops at its next pump and the dialog ends once it has unwound.
    exitRequested_ = true;
    RequestCancel();
    exit_->Enable(false);
}

void CFileTransferDlg::OnClose(wxCloseEvent& event) {
    if (working_ && closeEnabled_) {
        StopAndExit();
        if (event.CanVeto()) event.Veto();
        return;
    }
    if ((working_ || !closeEnabled_) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Finish(wxID_CANCEL);
}

void CFileTransferDlg::OnCharHook(wxKeyEvent& event) {
    // Escape is Exit, and does what Exit does while the session connects.
    // Once a worker runs Exit is greyed: Escape presses the Cancel that
    // Start has become, when it can be pressed.
    if (working_ && !closeEnabled_ && event.GetKeyCode() == WXK_ESCAPE) {
        if (running_ && start_->IsEnabled()) RequestCancel();
        return;
    }
    event.Skip();
}

void CFileTransferDlg::SetStatus(const std::string& text) {
    status_->SetLabel(ToWx(text));
    status_->Refresh();
}

void CFileTransferDlg::SetProgress(int percent) { progress_->SetValue(std::clamp(percent, 0, 100)); }

void CFileTransferDlg::PumpMessages() {
    // The workers call this after every 1400-byte piece: a round of the
    // window's events every few milliseconds keeps it alive without
    // spending the transfer's time in the event loop. Paced on real time:
    // it is about how often the window is redrawn, whatever clock the
    // waits take.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now - lastPumpMs_ < kPumpEveryMs) return;
    lastPumpMs_ = now;
    if (wxTheApp) wxTheApp->Yield(true);
}

void CFileTransferDlg::SetCancellable(bool cancellable) {
    running_ = cancellable;
    start_->SetLabel(cancellable ? "Cancel" : "Start");
    start_->Enable(cancellable);
}

void CFileTransferDlg::EnableControls(bool enable) {
    closeEnabled_ = enable;
    // A greyed control takes no keys: the keyboard moves to the Cancel that
    // Start has become, so that Escape and the space bar still reach it.
    wxWindow* focus = FindFocus();
    const bool focusGreyed = !enable && (focus == exit_ || focus == browse_ || focus == path_);
    exit_->Enable(enable);
    browse_->Enable(enable);
    path_->Enable(enable);
    if (focusGreyed && start_->IsEnabled()) start_->SetFocus();
    Update();
}

void CFileTransferDlg::EnableStart(bool enable) { start_->Enable(enable); }

void CFileTransferDlg::SetPath(const std::string& path) { path_->ChangeValue(ToWx(path)); }

int CFileTransferDlg::Message(const std::string& text, unsigned type) {
    // Nothing can be cancelled while a box is up: Start does not read
    // Cancel under it (the last box comes once the transfer is over).
    const bool cancellable = running_ && start_->GetLabel() == "Cancel";
    if (cancellable) {
        start_->SetLabel("Start");
        start_->Enable(false);
    }
    const int answer = ShowPlainMessage(text, {}, type);
    if (cancellable && running_) {
        start_->SetLabel("Cancel");
        start_->Enable(true);
    }
    return answer;
}

void CFileTransferDlg::OpenPulled(TransferKind kind, const std::string& path) {
    if (services_.openResult) services_.openResult(kind, path);
}

int CFileTransferDlg::ChooseReportSlot() {
    if (services_.chooseReportSlot) return services_.chooseReportSlot();
    CReportDestDlg dlg(this);
    return dlg.ShowModal() == wxID_OK ? dlg.Slot() : -1;
}

}  // namespace ferrolyn
