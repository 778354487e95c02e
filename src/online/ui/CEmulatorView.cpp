#include "online/ui/CEmulatorView.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/ui/CFerrolynDoc.h"
#include "online/SessionEmulatorHost.h"
#include "platform/ui/WxText.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "online/ui/CEmulatorFrame.h"
#include "resources/CommandButtons.h"
#include "resources/CommandIds.h"
#include "resources/StringTable.h"
#include "base/CommandLine.h"
#include "base/Progress.h"
#include "base/StatusText.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/RibbonCommandBar.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEmulatorView, wxView);

namespace {

constexpr int kCommandLineId = 1016;
constexpr int kTranscriptId = 1017;
constexpr int kArmListId = 1187;

int& OpenViews() {
    static int count = 0;
    return count;
}


// The transcript control shows the text without its carriage returns, and
// a NUL (which GTK's text buffer refuses, losing the whole line) as the
// symbol for it: one character for one, so a trim removes what it should.
wxString Displayed(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\0') shown += "\xE2\x90\x80";  // U+2400
        else shown += c;
    }
    return ToWx(shown);
}

wxBitmap BlankBitmap() {
    wxImage image(16, 16);
    image.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

}  // namespace

// The session's host: the document half from the link, the window half here.
class CEmulatorView::Host : public SessionEmulatorHost {
public:
    Host(CEmulatorView& view, CFerrolynDoc& doc, ProgressFactory progress)
        : SessionEmulatorHost(doc.Session()), view_(view), progress_(std::move(progress)) {}

    std::string ChooseMacroFile() override {
        wxFileDialog dialog(view_.frame_, "Open", wxEmptyString, wxEmptyString,
                            "Macro Files (.MAC)|*.mac;*.MAC|All Files|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return {};
        return ToUtf8(dialog.GetPath());
    }
    std::unique_ptr<IProgress> CreateProgress(const std::string& text) override {
        return MakeProgress(progress_, text);
    }
    void SetStatusText(const std::string& text) override { ferrolyn::SetStatusText(text, 0); }
    void PostNextStep() override {
        view_.Later([v = &view_] { v->ExecuteLine(); });
    }
    void CloseWindow() override {
        view_.Later([v = &view_] {
            if (v->frame_) v->frame_->Close();
        });
    }
    void Beep() override { wxBell(); }
    void SelectArm(int arm) override { view_.SelectArmEntry(arm); }
    void TranscriptAppended(const std::string& text) override {
        if (!view_.transcript_) return;
        view_.transcript_->AppendText(Displayed(text));
    }
    void TranscriptTrimmed(const std::string& removed) override {
        if (!view_.transcript_) return;
        view_.transcript_->Remove(0, static_cast<long>(Displayed(removed).length()));
        view_.transcript_->SetInsertionPointEnd();
    }
    void TranscriptCleared() override {
        if (view_.transcript_) view_.transcript_->Clear();
    }
    void MacroFinished(bool ok) override { view_.FinishPlay(ok); }

private:
    CEmulatorView& view_;
    ProgressFactory progress_;
};

CEmulatorView::CEmulatorView() {
    ++OpenViews();
}

CEmulatorView::~CEmulatorView() {
    *alive_ = false;
    if (session_) session_->Close();
    // A play waiting for this terminal is told it has ended, cut short.
    if (playDone_ && wxTheApp) wxTheApp->CallAfter([done = playDone_] { done(false, "the terminal was closed"); });
    session_.reset();
    host_.reset();
    if (--OpenViews() == 0)
        if (CMainFrame* main = mainFrame_) RemoveCommandRibbon(*main);
}

int CEmulatorView::OpenViewCount() { return OpenViews(); }

CFerrolynDoc* CEmulatorView::Document() const { return dynamic_cast<CFerrolynDoc*>(GetDocument()); }

void CEmulatorView::Later(std::function<void()> action) {
    if (!wxTheApp) return;
    std::weak_ptr<bool> alive = alive_;
    wxTheApp->CallAfter([this, alive, action = std::move(action)] {
        if (auto a = alive.lock(); !a || !*a) return;
        try {
            action();
        } catch (...) {
            // The macros end (a "-play" learns that its macro failed); the
            // program says what went wrong and goes on.
            if (session_) session_->Close();
            if (!wxTheApp || !wxTheApp->OnExceptionInMainLoop()) throw;
        }
    });
}

bool CEmulatorView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = FrameOf(doc);
    mainFrame_ = main;
    auto* config = dynamic_cast<CFerrolynDoc*>(doc);
    if (!main || !main->GetHandle() || !config) return false;
    host_ = std::make_unique<Host>(*this, *config, main->Context().ProgressWindows());
    // The program's clock: a macro's waits keep the windows alive.
    session_ = std::make_unique<EmulatorSession>(*host_, main->Context().GetClock());

    frame_ = new CEmulatorFrame(doc, this, main);
    auto* panel = new wxPanel(frame_);
    arms_ = new wxChoice(panel, kArmListId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    // A multi-line edit so that Enter reaches the text; one row high, so
    // without scroll bars (GTK cannot fit them into a row).
    command_ = new wxTextCtrl(panel, kCommandLineId, wxEmptyString, wxDefaultPosition, wxSize(-1, 32),
                              wxTE_MULTILINE | wxTE_NO_VSCROLL);
    transcript_ = new wxTextCtrl(panel, kTranscriptId, wxEmptyString, wxDefaultPosition, wxSize(400, 200),
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
    transcript_->SetMinSize(wxSize(200, 120));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(arms_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    top->Add(command_, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, 4);
    sizer->Add(transcript_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    frame_->SetSizer(frameSizer);

    // GTK reports the change from inside its insertion: the text is read
    // and rewritten once the insertion has finished.
    command_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (changePending_) return;
        changePending_ = true;
        Later([this] {
            changePending_ = false;
            OnChangeCommand();
        });
    });
    command_->Bind(wxEVT_KEY_DOWN, &CEmulatorView::OnCommandKey, this);
    arms_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnArmSelected(); });
    // Focus in the terminal makes it the view the ribbon's commands reach.
    for (wxWindow* w : {static_cast<wxWindow*>(command_), static_cast<wxWindow*>(transcript_)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            Activate(true);
            e.Skip();
        });
    for (const CommandPanel& panel : CommandPanels)
        for (int i = 0; i < panel.count; ++i)
            Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommandButton(e.GetId()); }, panel.buttons[i].id);
    BindEditCommands();
    frame_->Show();
    return true;
}

void CEmulatorView::BindEditCommands() {
    auto focused = [] { return dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()); };
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { if (wxTextCtrl* t = focused()) t->Copy(); }, ID_EDIT_COPY);
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { if (wxTextCtrl* t = focused()) t->Cut(); }, ID_EDIT_CUT);
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { if (wxTextCtrl* t = focused()) t->Paste(); }, ID_EDIT_PASTE);
    Bind(wxEVT_MENU, [focused](wxCommandEvent&) { if (wxTextCtrl* t = focused()) t->Undo(); }, ID_EDIT_UNDO);
    Bind(wxEVT_UPDATE_UI, [focused](wxUpdateUIEvent& e) { wxTextCtrl* t = focused(); e.Enable(t && t->CanCopy()); }, ID_EDIT_COPY);
    Bind(wxEVT_UPDATE_UI, [focused](wxUpdateUIEvent& e) { wxTextCtrl* t = focused(); e.Enable(t && t->CanCut()); }, ID_EDIT_CUT);
    Bind(wxEVT_UPDATE_UI, [focused](wxUpdateUIEvent& e) { wxTextCtrl* t = focused(); e.Enable(t && t->CanPaste()); }, ID_EDIT_PASTE);
    Bind(wxEVT_UPDATE_UI, [focused](wxUpdateUIEvent& e) { wxTextCtrl* t = focused(); e.Enable(t && t->CanUndo()); }, ID_EDIT_UNDO);
    // The terminal has nothing to print: the framework's printout of this
    // view would be a blank page.
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
        Bind(wxEVT_MENU, [](wxCommandEvent&) {}, id);
    }
}

void CEmulatorView::OnInitialUpdate() {
    if (!frame_) return;
    initialised_ = true;
    frame_->SetTitle("Ferrolyn Terminal Emulator - " + GetDocument()->GetUserReadableName());
    FillArmList();
    helpContext_ = kHelpContext;
    // The first terminal brings the command panels.
    if (OpenViewCount() == 1)
        if (mainFrame_) BuildCommandRibbon(*mainFrame_);
    transcript_->SetFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    command_->SetFocus();
    Activate(true);
}

void CEmulatorView::OnUpdate(wxView*, wxObject*) {
    if (!frame_) return;
    if (!initialised_) OnInitialUpdate();
    // A push or pull run by a line refreshes every view; the line goes on.
    if (IsRunning()) return;
    command_->ChangeValue(wxEmptyString);
    session_->SetCommandText(std::string());
    transcript_->SetInsertionPointEnd();
    helpContext_ = kHelpContext;
}

bool CEmulatorView::OnClose(bool) { return !IsRunning(); }

void CEmulatorView::OnActivateView(bool activate, wxView*, wxView*) {
    if (!activate) return;
    wxRibbonBar* ribbon = mainFrame_ ? mainFrame_->GetRibbonBar() : nullptr;
    if (!ribbon) return;
    ribbon->ShowPage(RIBBON_PAGE_EMULATOR);
    ribbon->SetActivePage(static_cast<size_t>(RIBBON_PAGE_EMULATOR));
}

void CEmulatorView::FillArmList() {
    arms_->Clear();
    CFerrolynDoc* doc = Document();
    const ConfigDocument* data = doc ? &doc->Session().Document() : nullptr;
    for (int arm = 1; data && arm <= 6; ++arm) {
        if (data->GetArmAddress(arm - 1) == 0) continue;
        // By arm number, not list position: with arm 2 skipped, the second entry is arm 3.
        arms_->Append(wxString::Format("Arm %d", arm), reinterpret_cast<void*>(static_cast<intptr_t>(arm)));
    }
    if (arms_->GetCount() > 0) arms_->SetSelection(0);
    OnArmSelected();
    session_->SetAddress(session_->SelectedArm() ? data->GetArmAddress(session_->SelectedArm() - 1)
                                                 : data->GetStationAddress());
}

void CEmulatorView::OnArmSelected() {
    const int at = arms_->GetSelection();
    session_->SetSelectedArm(at == wxNOT_FOUND ? 0 : static_cast<int>(reinterpret_cast<intptr_t>(arms_->GetClientData(static_cast<unsigned>(at)))));
}

void CEmulatorView::SelectArmEntry(int arm) {
    if (!arms_) return;
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < arms_->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(arms_->GetClientData(i)) == arm) found = static_cast<int>(i);
    arms_->SetSelection(found);
}

void CEmulatorView::OnChangeCommand() {
    // A line still running lets events through; typing then waits its turn.
    if (!session_ || IsRunning()) return;
    // Before the line runs: what the line itself says ("Macro complete",
    // "Running macro...", "Logging...") stays on the status bar.
    SetStatusText(std::string(), 0);
    const CommandLineEdit edit = session_->CommandChanged(ToUtf8(command_->GetValue()));
    if (edit.rewrite && command_) {
        command_->ChangeValue(ToWx(edit.text));
        command_->SetInsertionPoint(static_cast<long>(edit.caret));
    }
    if (edit.rewrite && edit.text.empty()) helpContext_ = kHelpContext;
}

void CEmulatorView::OnCommandButton(int id) {
    if (!command_) return;
    const wxString text = ToWx(LoadStringId(id + kCommandTextOffset));
    if (text.empty()) return;
    command_->ChangeValue(text);
    command_->SetFocus();
    command_->SetInsertionPoint(std::min<long>(static_cast<long>(ToWx(session_->LastLine()).length()),
                                               command_->GetLastPosition()));
    OnChangeCommand();
    helpContext_ = id - 10000;
}

void CEmulatorView::ExecuteLine() {
    if (session_ && !IsRunning()) session_->ExecuteLine();
}

bool CEmulatorView::OnHistoryKey(int keyCode) {
    if (keyCode != WXK_UP && keyCode != WXK_DOWN) return false;
    const std::string line = keyCode == WXK_UP ? session_->HistoryUp() : session_->HistoryDown();
    command_->ChangeValue(ToWx(line));
    command_->SetFocus();
    command_->SetInsertionPoint(std::min<long>(static_cast<long>(ToWx(session_->LastLine()).length()),
                                               command_->GetLastPosition()));
    return true;
}

void CEmulatorView::OnCommandKey(wxKeyEvent& event) {
    if (!OnHistoryKey(event.GetKeyCode())) event.Skip();
}

bool CEmulatorView::PlayCommandLineMacro(const std::string& argument,
                                         std::function<void(bool ok, const std::string& why)> whenDone) {
    // Set first: a macro made only of the macro's own lines ends within the PLAY.
    playDone_ = std::move(whenDone);
    session_->Execute("PLAY " + argument);
    // Still waiting: no macro started (a missing file, an offline document).
    if (!session_->MacroRunning() && playDone_) FinishPlay(false);
    return true;
}

void CEmulatorView::FinishPlay(bool ok) {
    if (!playDone_) return;
    std::function<void(bool, const std::string&)> done = std::move(playDone_);
    playDone_ = nullptr;
    std::string why = ok || !session_ ? std::string() : session_->MacroFailure();
    if (!why.empty() && session_->MacroRanToEnd()) why.insert(0, kPlayRanToEnd);
    // Later: what follows may close this window or the program.
    if (wxTheApp) wxTheApp->CallAfter([done, ok, why] { done(ok, why); });
}

void CEmulatorView::BuildCommandRibbon(CMainFrame& frame) {
    wxRibbonBar* ribbon = frame.GetRibbonBar();
    if (!ribbon || static_cast<int>(ribbon->GetPageCount()) <= RIBBON_PAGE_EMULATOR) return;
    ribbon->ShowPage(RIBBON_PAGE_EMULATOR);
    ribbon->SetActivePage(static_cast<size_t>(RIBBON_PAGE_EMULATOR));
    wxRibbonPage* page = ribbon->GetPage(RIBBON_PAGE_EMULATOR);
    const wxBitmap blank = BlankBitmap();
    for (const CommandPanel& p : CommandPanels) {
        auto* panel = new wxRibbonPanel(page, wxID_ANY, p.label, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                        wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        auto* bar = new RibbonCommandBar(panel);
        // A button acts on the terminal the user sees: with another window
        // in front (another document's, or a configuration's) a click
        // would reach no terminal, so the buttons are greyed.
        bar->Bind(wxEVT_UPDATE_UI, [main = &frame, bar](wxUpdateUIEvent& e) {
            if (e.GetId() == bar->GetId()) {
                e.Skip();
                return;
            }
            wxDocManager* docs = main->GetDocumentManager();
            e.Enable(docs && dynamic_cast<CEmulatorView*>(docs->GetCurrentView()));
        });
        for (int i = 0; i < p.count; ++i) {
            const CommandButton& b = p.buttons[i];
            // The ribbon lays the captions out small, in rows, as they fit.
            bar->AddButton(b.id, b.caption, blank, blank, wxNullBitmap, wxNullBitmap, wxRIBBON_BUTTON_NORMAL,
                           ToWx(b.title));
        }
    }
    ribbon->Realize();
}

void CEmulatorView::RemoveCommandRibbon(CMainFrame& frame) {
    wxRibbonBar* ribbon = frame.GetRibbonBar();
    if (!ribbon || static_cast<int>(ribbon->GetPageCount()) <= RIBBON_PAGE_EMULATOR) return;
    wxRibbonPage* page = ribbon->GetPage(RIBBON_PAGE_EMULATOR);
    bool first = true;
    for (wxWindow* child : wxWindowList(page->GetChildren())) {
        if (!dynamic_cast<wxRibbonPanel*>(child)) continue;
        if (first) {
            first = false;  // "Clipboard" stays
            continue;
        }
        child->Destroy();
    }
    ribbon->HidePage(RIBBON_PAGE_EMULATOR);
    ribbon->Realize();
    ribbon->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
}

}  // namespace ferrolyn
