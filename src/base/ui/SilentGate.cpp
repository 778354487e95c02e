#include "base/ui/SilentGate.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "platform/ui/WxText.h"
#include "base/Messages.h"
#include "base/ui/SelfEndingDialog.h"

namespace ferrolyn {

// Prints what the framework logs at the levels its log window would show;
// passes everything to the previous target outside silent mode.
class SilentGate::Log : public wxLog {
public:
    explicit Log(wxLog* previous) : previous_(previous) {}
    ~Log() override { delete previous_; }

    // Gives the previous target back, no longer owned.
    wxLog* Release() {
        wxLog* previous = previous_;
        previous_ = nullptr;
        return previous;
    }
    void Flush() override {
        if (previous_ && !ConsoleMode) previous_->Flush();
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (!ConsoleMode) {
            if (previous_) previous_->LogRecord(level, msg, info);
            return;
        }
        // Status-bar texts, details and debugging output are no message.
        if (level <= wxLOG_Message) PrintMessageLine(ToUtf8(msg));
    }

private:
    wxLog* previous_;
};

namespace {

void CollectTexts(wxWindow& window, std::string& out) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            const std::string label = ToUtf8(text->GetLabelText());
            if (!label.empty()) {
                if (!out.empty()) out += "\n";
                out += label;
            }
        }
        CollectTexts(*child, out);
    }
}

}  // namespace

SilentGate::SilentGate() {
    Register();
    log_ = new Log(wxLog::GetActiveTarget());
    wxLog::SetActiveTarget(log_);
}

SilentGate::~SilentGate() {
    Unregister();
    // The framework deletes the active target when it shuts down; only a
    // gate that ends before that puts the previous one back. (Asking for
    // the active target would make a new one when there is none.)
    wxLog* current = wxLog::SetActiveTarget(nullptr);
    if (current == log_) {
        wxLog::SetActiveTarget(log_->Release());
        delete log_;
    } else {
        wxLog::SetActiveTarget(current);
    }
}

std::string SilentGate::LineOf(wxDialog& dialog) {
    std::string text;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog)) {
        text = ToUtf8(box->GetMessage());
        const std::string more = ToUtf8(box->GetExtendedMessage());
        if (!more.empty()) text += (text.empty() ? "" : "\n") + more;
    } else {
        CollectTexts(dialog, text);
    }
    // A file chooser keeps its title as its message.
    auto* chooser = dynamic_cast<wxFileDialogBase*>(&dialog);
    const std::string title = ToUtf8(chooser ? chooser->GetMessage() : dialog.GetTitle());
    const std::string program = wxTheApp ? ToUtf8(wxTheApp->GetAppDisplayName()) : std::string();
    if (title.empty() || title == program || title == "Ferrolyn") return text;
    return text.empty() ? title : title + ": " + text;
}

int SilentGate::DefaultAnswer(wxDialog& dialog) {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog)) {
        const long style = box->GetMessageDialogStyle();
        if ((style & wxCANCEL) && (style & wxCANCEL_DEFAULT)) return wxID_CANCEL;
        if (style & wxYES_NO) return (style & wxNO_DEFAULT) ? wxID_NO : wxID_YES;
        return wxID_OK;
    }
    const int escape = dialog.GetEscapeId();
    return escape == wxID_ANY || escape == wxID_NONE ? wxID_CANCEL : escape;
}

int SilentGate::Enter(wxDialog* dialog) {
    if (!ConsoleMode || !dialog) return wxID_NONE;
    // A window that only shows that work is going on does the work unseen
    // and has nothing to say.
    if (auto* work = dynamic_cast<SelfEndingDialog*>(dialog)) return work->RunUnshown();
    PrintMessageLine(LineOf(*dialog));
    return DefaultAnswer(*dialog);
}

}  // namespace ferrolyn
