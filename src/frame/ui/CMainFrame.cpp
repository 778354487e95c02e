#include "frame/ui/CMainFrame.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>

#include "platform/DataFolders.h"
#include "platform/Profile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "resources/StringTable.h"
#include "base/AppLook.h"
#include "base/BusyCounter.h"
#include "base/ConfigChooser.h"
#include "base/LinkPanes.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/StatusText.h"
#include "frame/ui/CAboutDlg.h"
#include "frame/ui/CBasicView.h"
#include "frame/ui/CChildFrame.h"
#include "base/ui/CConfigDocBase.h"
#include "frame/ui/CErrorLogView.h"
#include "frame/ui/CFerrolynDocManager.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CGeneralSettingsDlg.h"
#include "frame/ui/CStringArrayDialog.h"
#include "frame/ui/CommandMenu.h"
#include "frame/ui/MainShortcuts.h"
#include "base/ui/ModalWindowGuard.h"
#include "base/ui/ThemeArt.h"

namespace ferrolyn {

// The framework's commands use wx's stock ids so that wxDocManager and the
// controls handle them.
namespace {

// Room for the field's border and margins around a pane's text.
constexpr int kPanePadding = 24;
// The height of the document area below the ribbon in the smallest window:
// the document tabs and a few lines.
constexpr int kMinimumDocumentArea = 80;

CMainFrame*& Instance() {
    static CMainFrame* frame = nullptr;
    return frame;
}

}  // namespace

CMainFrame::CMainFrame(AppContext& context)
    : context_(context),
      help_(HelpFolders(), [](const std::string& page) {
          // One message of our own when no browser shows it, never the launcher's.
          wxLogNull quiet;
          return wxLaunchDefaultBrowser("file://" + ToWx(page));
      }) {
    Instance() = this;
    look_ = ReadAppLook(context_.GetProfile());
    title_ = ToWx(LoadStringId(IDS_MAINFRAME_TITLE));
}

CMainFrame::~CMainFrame() {
    if (GetErrorLogSink() == this) SetErrorLogSink(nullptr);
    SetStatusTextSink(nullptr);
    BusyCounter::Instance().SetListener(nullptr);
    if (Instance() == this) Instance() = nullptr;
}

CMainFrame* CMainFrame::Get() { return Instance(); }

void CMainFrame::SetErrorLogView(CErrorLogView* view) { errorLogView_ = view; }

bool CMainFrame::LoadFrame(wxDocManager* manager) {
    if (!Create(manager, nullptr, wxID_ANY, title_, wxDefaultPosition, wxSize(1100, 760),
                wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
        return false;
    if (auto* dm = dynamic_cast<CFerrolynDocManager*>(manager)) {
        // Through Get(): the manager may outlive the window by a moment.
        dm->SetActiveWindowProvider([] {
            CMainFrame* f = Instance();
            return f ? static_cast<wxWindow*>(f->GetActiveChild()) : nullptr;
        });
        dm->SetContextProvider([] {
            FrameCommandContext c;
            c.busy = ferrolyn::BusyFlag();
            if (CMainFrame* f = Instance()) {
                CConfigDocBase* doc = f->ActiveConfigDocument();
                c.activeIsConfigDocument = doc != nullptr;
                c.activeConfigOnline = doc && doc->IsOnline();
                c.currentLook = f->CurrentLook();
            }
            return c;
        });
    }

    // Tabbed document windows: close button on the active tab, the list of
    // documents at the right edge.
    if (wxAuiNotebook* nb = GetNotebook()) {
        nb->SetWindowStyleFlag(wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                               wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_WINDOWLIST_BUTTON);
    }

    SetIcons(ProgramIcons());
    ribbon_.Build(this, look_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ribbon_.Bar(), 0, wxEXPAND);
    sizer->Add(GetClientWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    BuildStatusBar();
    // The ribbon was built in the stored look: only the commands' states
    // remain to be shown.
    ribbon_.Bar()->UpdateWindowUI(wxUPDATE_UI_RECURSE);

    SetAcceleratorTable(MainShortcutTable());

    Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CMainFrame::OnRibbonClicked, this);
    Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CMainFrame::OnRibbonDropdown, this);
    Bind(wxEVT_MENU, &CMainFrame::OnGeneralOptions, this, ID_GENERAL_OPTS);
    Bind(wxEVT_MENU, &CMainFrame::OnUpgradeFirmware, this, ID_UPGRADEFIRMWARE);
    for (const Command& c : Commands())
        if (c.rule == CommandRule::Look) Bind(wxEVT_MENU, &CMainFrame::OnLook, this, c.id);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, ID_APP_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, ID_HELP);
    Bind(wxEVT_MENU, &CMainFrame::OnHelp, this, ID_CONTEXT_HELP);
    // Commands of the documents and views that none of them decides (no
    // active document, or one that does not handle the command) are greyed.
    // This handler is reached only after the active view, its document and
    // the document manager have had the update event; it marks the event
    // handled like every other decision, so the ribbon applies it.
    for (const Command& c : Commands())
        if (IsDocumentCommand(c.id)) Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, c.id);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    // A collapsed panel's popup holds the panel's buttons: it goes before the
    // ribbon is laid out anew, or the widened panel would be drawn empty
    // while its buttons stay in a window of their own.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        ribbon_.CloseExpandedPanels();
        e.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        ribbon_.CloseExpandedPanels();
        e.Skip();
    });
    // Escape closes an open popup wherever the keyboard focus is: the window
    // manager need not give the popup the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE && ribbon_.CloseExpandedPanels()) return;
        key.Skip();
    });
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    // Bound after the base's close handler so it is asked first.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseRequest, this);

    SetErrorLogSink(this);
    SetStatusTextSink([](const std::string& text, int index) {
        if (CMainFrame* f = Instance()) f->SetStatusText(text, index);
    });
    BusyCounter::Instance().SetListener([this](bool busy) { OnBusyChanged(busy); });
    DragAcceptFiles(true);
    Layout();
    // The toolkit shows a window whose size was only given as a whole late,
    // once the window manager has told it the frame's borders, and meanwhile
    // makes it 2x1 pixels: the ribbon and the status bar were laid out and
    // drawn at that size, into rectangles of negative width. With its client
    // size given the window is made at its size from the start.
    SetClientSize(GetClientSize());
    return true;
}

void CMainFrame::BuildStatusBar() {
    wxStatusBar* bar = CreateStatusBar(3);
    paneMinimum_ = {-1, bar->GetTextExtent("** Read Only **").x + kPanePadding,
                    bar->GetTextExtent("TCP/IP: 888.888.888.888/8888").x + kPanePadding};
    int widths[] = {-1, paneMinimum_[1], paneMinimum_[2]};
    bar->SetStatusWidths(3, widths);
    KeepPanesInside(widths[1] + widths[2]);
    SetStatusText(wxString(), 0);
    SetStatusText(wxString("Offline"), 1);
    SetStatusText(wxString("No Comm"), 2);
    // wx shows command prompts in the first pane while a menu is open.
    SetStatusBarPane(0);
}

void CMainFrame::SetStatusText(const wxString& text, int number) {
    if (!GetStatusBar() || number < 0 || number > 2) return;
    if (number == 0 && text.empty()) {
        CMainFrameBase::SetStatusText("Ferrolyn Ready", 0);
        return;
    }
    CMainFrameBase::SetStatusText(text, number);
    if (number > 0) FitStatusPanes();
}

void CMainFrame::FitStatusPanes() {
    wxStatusBar* bar = GetStatusBar();
    if (!bar || bar->GetFieldsCount() < 3) return;
    int widths[] = {-1, paneMinimum_[1], paneMinimum_[2]};
    for (int pane : {1, 2}) {
        const int needed = bar->GetTextExtent(bar->GetStatusText(pane)).x + kPanePadding;
        widths[pane] = std::max(paneMinimum_[static_cast<size_t>(pane)], needed);
    }
    bar->SetStatusWidths(3, widths);
    KeepPanesInside(widths[1] + widths[2]);
}

void CMainFrame::KeepPanesInside(int fixedPanes) {
    if (fixedPanes == fixedPanes_ || !ribbon_.Bar() || !GetStatusBar()) return;
    fixedPanes_ = fixedPanes;
    // A window narrower than its fixed panes gives the first pane a negative
    // width, and the status bar then draws its text into a rectangle the
    // drawing library rejects; one lower than the ribbon clips it the same
    // way. The window manager keeps a window no smaller than this.
    wxStatusBar* bar = GetStatusBar();
    const int width = fixedPanes + bar->GetTextExtent("Ferrolyn Ready").x + kPanePadding;
    const int height = ribbon_.Bar()->GetBestSize().y + kMinimumDocumentArea;
    SetMinClientSize(wxSize(width, height));
}

wxString CMainFrame::GetPaneText(int number) const {
    wxStatusBar* bar = GetStatusBar();
    return bar && number >= 0 && number < bar->GetFieldsCount() ? bar->GetStatusText(number) : wxString();
}

bool CMainFrame::BusyFlag() const { return ferrolyn::BusyFlag(); }

void CMainFrame::OnBusyChanged(bool busy) {
    if (!GetHandle()) return;
    DragAcceptFiles(!busy);
    EnableCloseButton(!busy);
    // Every command's state follows the busy rules at once.
    for (wxWindow* w : wxTopLevelWindows) w->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

wxDocument* CMainFrame::ActiveDocument() const {
    wxAuiMDIChildFrame* child = GetActiveChild();
    if (!child) return nullptr;
    auto* docFrame = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    return docFrame ? docFrame->GetDocument() : nullptr;
}

CConfigDocBase* CMainFrame::ActiveConfigDocument() const { return dynamic_cast<CConfigDocBase*>(ActiveDocument()); }

void CMainFrame::UpdateLinkPanes() {
    ActiveLinkInfo info;
    wxDocument* doc = ActiveDocument();
    info.hasDocument = doc != nullptr;
    if (auto* config = dynamic_cast<CConfigDocBase*>(doc)) {
        info.isConfigDocument = true;
        info.linkState = config->GetLinkState();
        info.linkStateText = config->GetLinkStateText();
        info.hasProtocol = config->HasProtocol();
        if (info.hasProtocol) info.protocolDescription = config->GetProtocolDescription();
    }
    LinkPaneTexts panes = ComputeLinkPanes(info);
    if (panes.linkState && GetPaneText(1) != ToWx(*panes.linkState))
        SetStatusText(*panes.linkState, 1);
    if (panes.link && GetPaneText(2) != ToWx(*panes.link)) SetStatusText(*panes.link, 2);
}

void CMainFrame::ShowActiveWindowPanes() {
    wxAuiMDIChildFrame* child = GetActiveChild();
    if (child == activePanesWindow_.get()) return;
    activePanesWindow_ = child;
    GiveKeyboardTo(child);
    wxView* view = nullptr;
    if (auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(child)) view = frame->GetView();
    if (m_docManager)
        if (wxView* current = m_docManager->GetCurrentView(); current && current->GetFrame() == child) view = current;
    auto* basic = dynamic_cast<CBasicView*>(view);
    bool owned = false;
    for (int pane = 0; pane < 3 && basic; ++pane) {
        if (std::optional<std::string> text = basic->StatusPaneText(pane)) {
            SetStatusText(*text, pane);
            owned = true;
        }
    }
    // Texts that belonged to the window left behind do not stay over another.
    if (!owned && panesOwned_) {
        SetStatusText(wxString(), 0);
        if (!dynamic_cast<CConfigDocBase*>(ActiveDocument())) {
            SetStatusText(wxString("   "), 1);
            SetStatusText(wxString("   "), 2);
        }
    }
    panesOwned_ = owned;
}

void CMainFrame::GiveKeyboardTo(wxAuiMDIChildFrame* child) {
    // Not under a modal window, which has the keys, nor where the user
    // already is.
    if (!child || !IsEnabled()) return;
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == child) return;
    // The framework leaves the focus on the tab strip, where Down, Enter
    // and F6 do nothing and Tab cycles the tabs: a configuration's window
    // gives it to its tree, any other window to its first control.
    if (auto* config = dynamic_cast<CChildFrame*>(child)) {
        config->SetActivePane(0, 0);
        return;
    }
    std::function<wxWindow*(wxWindow*)> firstField = [&firstField](wxWindow* w) -> wxWindow* {
        for (wxWindow* c : w->GetChildren()) {
            if (c->IsTopLevel() || !c->IsShown() || !c->IsEnabled()) continue;
            if (c->AcceptsFocusFromKeyboard()) return c;
            if (wxWindow* inner = firstField(c)) return inner;
        }
        return nullptr;
    };
    if (wxWindow* field = firstField(child)) field->SetFocus();
}

void CMainFrame::WatchExpandedPanel() {
    wxRibbonPanel* expanded = ribbon_.NewExpandedPanel();
    if (!expanded) return;
    // Escape closes the popup, as it closes any menu.
    // The popup is a window of its own, which would hold every key
    // while it is open: the main window's shortcuts close it and do
    // their work, as a menu's do.
    if (wxWindow* popup = wxGetTopLevelParent(expanded)) {
        // The popup goes the moment it loses the focus: no dialog or box
        // may take it as the window it belongs to.
        popup->SetExtraStyle(popup->GetExtraStyle() | wxWS_EX_TRANSIENT);
        popup->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
            const int command = ShortcutCommand(key);
            if (key.GetKeyCode() == WXK_ESCAPE) {
                CallAfter([this] { ribbon_.CloseExpandedPanels(); });
            } else if (command) {
                CallAfter([this, command] {
                    ribbon_.CloseExpandedPanels();
                    DispatchCommand(command);
                });
            } else {
                key.Skip();
            }
        });
    }
    // Where the keys go in the main window once the popup has gone.
    if (!popupOpen_) beforePopup_ = FocusWithin(this);
    popupOpen_ = true;
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    WatchExpandedPanel();
    // The popup took the keyboard focus with it: the user's place in the
    // main window gets it back, or no shortcut would reach the window.
    if (popupOpen_ && !ribbon_.ExpandedPanelOpen()) {
        popupOpen_ = false;
        wxWindow* focus = wxWindow::FindFocus();
        if ((!focus || wxGetTopLevelParent(focus) == this) && IsActive()) {
            if (beforePopup_ && beforePopup_->IsShownOnScreen() && beforePopup_->IsEnabled()) beforePopup_->SetFocus();
            else if (!focus) SetFocus();
        }
    }
    ShowActiveWindowPanes();
    UpdateLinkPanes();
    // The document's name before the application's, read as its tab reads
    // it: one rule for every document, with "*" while it is modified.
    wxDocument* doc = ActiveDocument();
    const wxString name = doc ? doc->GetUserReadableName() + (doc->IsModified() ? "*" : "") : wxString();
    const wxString title = doc ? name + " - " + title_ : title_;
    if (GetTitle() != title) SetTitle(title);
    // The document's own window (not its log, terminal or totals) is
    // labelled the same: a rename or a change made below the windows
    // (a pull, a tree click) tells no view.
    if (wxAuiMDIChildFrame* child = GetActiveChild(); child && doc) {
        const bool ownWindow = dynamic_cast<CChildFrame*>(child) ||
                               (!dynamic_cast<CConfigDocBase*>(doc) && doc->GetFirstView() &&
                                doc->GetFirstView()->GetFrame() == child);
        if (ownWindow && child->GetTitle() != name) child->SetTitle(name);
    }
    event.Skip();
}

bool CMainFrame::IsCommandEnabled(int id) {
    wxUpdateUIEvent ui(id);
    ui.SetEventObject(this);
    ProcessWindowEvent(ui);
    return !ui.GetSetEnabled() || ui.GetEnabled();
}

bool CMainFrame::DispatchCommand(int id) {
    if (!IsCommandEnabled(id)) return false;
    wxCommandEvent cmd(wxEVT_MENU, id);
    cmd.SetEventObject(this);
    const wxEvent* outer = checkedCommand_;
    checkedCommand_ = &cmd;
    ProcessWindowEvent(cmd);
    checkedCommand_ = outer;
    return true;
}

bool CMainFrame::ProcessEvent(wxEvent& event) {
    // An accelerator's command reaches the frame like a ribbon button's; the
    // one update path decides whether it may run. The same event comes back
    // up from the active document window once that has had it.
    if (event.GetEventType() == wxEVT_MENU && &event != checkedCommand_ && FindCommand(event.GetId())) {
        const wxEvent* outer = checkedCommand_;
        if (!IsCommandEnabled(event.GetId())) return true;
        checkedCommand_ = &event;
        const bool handled = CMainFrameBase::ProcessEvent(event);
        checkedCommand_ = outer;
        return handled;
    }
    return CMainFrameBase::ProcessEvent(event);
}

void CMainFrame::OnRibbonClicked(wxRibbonButtonBarEvent& event) {
    int id = event.GetId();
    if (id == ID_RIBBON_STYLE || id == ID_RIBBON_RECENT) {
        OnRibbonDropdown(event);
        return;
    }
    // The button's tooltip would stay on the screen over whatever the
    // command opens: the bar sets it again when the pointer next hovers.
    wxWeakRef<wxRibbonButtonBar> bar(event.GetBar());
    if (bar) bar->UnsetToolTip();
    if (RunAfterPopup([this, id] { DispatchCommand(id); }, bar.get())) return;
    // The command may have opened a dialog, which took the pointer away
    // without the bar seeing it leave: the button would stay drawn hot (a
    // greyed one looking enabled) until the pointer next crossed the bar.
    DispatchCommand(id);
    if (bar && !bar->GetScreenRect().Contains(wxGetMousePosition())) {
        wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
        leave.SetEventObject(bar.get());
        bar->GetEventHandler()->ProcessEvent(leave);
    }
}

std::unique_ptr<CommandMenu> CMainFrame::MakeButtonMenu(int buttonId) {
    auto menu = std::make_unique<CommandMenu>();
    switch (buttonId) {
        case ID_FILE_NEW:
            for (const NewCommand& c : newCommands_) menu->AppendCommand(c.id, ToWx(c.label));
            break;
        case ID_RIBBON_STYLE:
            for (const Command& c : Commands())
                if (c.rule == CommandRule::Look && IsStyleButtonLook(c.id)) menu->AppendCommand(c.id, ToWx(c.caption), true);
            break;
        case ID_RIBBON_RECENT:
            // No file opens while busy, so none is offered then.
            AppendRecentFiles(m_docManager, *menu);
            if (BusyFlag())
                for (wxMenuItem* item : menu->GetMenuItems()) item->Enable(false);
            return menu;
        default:
            return nullptr;
    }
    // Each item's state through the same update path as the ribbon's.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        const int command = menu->CommandOf(item->GetId());
        if (!command) continue;
        wxUpdateUIEvent ui(command);
        ui.SetEventObject(this);
        ProcessWindowEvent(ui);
        if (ui.GetSetEnabled()) item->Enable(ui.GetEnabled());
        if (ui.GetSetChecked() && item->IsCheckable()) item->Check(ui.GetChecked());
    }
    return menu;
}

void CMainFrame::OnRibbonDropdown(wxRibbonButtonBarEvent& event) {
    std::unique_ptr<CommandMenu> menu = MakeButtonMenu(event.GetId());
    if (!menu) return;
    CommandMenu* chosen = menu.get();
    wxRibbonButtonBar* bar = event.GetBar();
    if (bar) bar->UnsetToolTip();
    menu->Bind(wxEVT_MENU, [this, chosen, bar](wxCommandEvent& e) {
        const int command = chosen->CommandOf(e.GetId());
        // An item of the recent files is the frame's to open.
        const int item = e.GetId();
        auto run = [this, command, item] {
            if (command) {
                DispatchCommand(command);
                return;
            }
            wxCommandEvent again(wxEVT_MENU, item);
            again.SetEventObject(this);
            ProcessWindowEvent(again);
        };
        if (RunAfterPopup(run, bar)) return;
        if (command) DispatchCommand(command);
        else e.Skip();
    });
    event.PopupMenu(menu.get());
}

bool CMainFrame::RunAfterPopup(std::function<void()> work, wxWindow* source) {
    if (!source || wxGetTopLevelParent(source) == this) return false;
    // A collapsed panel's popup goes as soon as another window takes the
    // focus (the first box the command raises), and a window opened over it
    // would go with it: the command runs once it has gone, from the main
    // window.
    CallAfter([this, work = std::move(work)] {
        ribbon_.CloseExpandedPanels();
        work();
    });
    return true;
}

wxDocTemplate* CMainFrame::GetTemplate(int resourceId) const {
    if (!m_docManager) return nullptr;
    for (wxDocTemplate* t : m_docManager->GetTemplatesVector()) {
        auto* ours = dynamic_cast<CFerrolynDocTemplate*>(t);
        if (ours && ours->ResourceId() == resourceId) return t;
    }
    return nullptr;
}

void CMainFrame::AddNewCommand(int id, const std::string& label, int templateId) {
    newCommands_.push_back({id, label, templateId});
    if (id != ID_FILE_NEW) Bind(wxEVT_MENU, &CMainFrame::OnNewAuxiliary, this, id);
}

void CMainFrame::OnNewAuxiliary(wxCommandEvent& event) {
    auto command = std::find_if(newCommands_.begin(), newCommands_.end(),
                                [&event](const NewCommand& c) { return c.id == event.GetId(); });
    wxDocTemplate* t = command != newCommands_.end() ? GetTemplate(command->templateId) : nullptr;
    if (!t || BusyFlag()) return;
    wxDocument* doc = t->CreateDocument(wxString(), wxDOC_NEW);
    if (!doc) return;
    doc->SetDocumentName(t->GetDocumentName());
    if (!doc->OnNewDocument()) {
        doc->DeleteAllViews();
        return;
    }
    doc->Activate();
}

void CMainFrame::OnGeneralOptions(wxCommandEvent&) {
    CGeneralSettingsDlg dlg(this, context_.Options());
    if (dlg.ShowModal() != wxID_OK) return;
    ApplyGeneralOptions(dlg.Options());
}

void CMainFrame::ApplyGeneralOptions(const GeneralOptions& o) {
    bool showChanged = o.showSecLvl != context_.Options().showSecLvl;
    context_.StoreOptions(o);
    // Only the security-level column changes what the views show.
    if (showChanged) RefreshAllViews();
}

void CMainFrame::OnUpgradeFirmware(wxCommandEvent&) {
    if (CConfigDocBase* doc = ActiveConfigDocument()) doc->UpgradeFirmware();
}

void CMainFrame::OnLook(wxCommandEvent& event) {
    // The switch refills the ribbon's bars, one of which may be the one whose
    // button sent this command: it happens once that button is done.
    const int id = event.GetId();
    CallAfter([this, id] { SwitchLook(id, true); });
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    CAboutDlg dlg(this);
    dlg.ShowModal();
}

void CMainFrame::OnHelp(wxCommandEvent&) { ShowParameterHelp(); }

std::string CMainFrame::HelpTopicOf(const CParam* param) const { return context_.Data().HelpTopicOf(param); }

void CMainFrame::ShowParameterHelp() {
    CChildFrame* child = nullptr;
    for (wxWindow* w = wxWindow::FindFocus(); w && !child; w = w->GetParent()) child = dynamic_cast<CChildFrame*>(w);
    if (!child) child = dynamic_cast<CChildFrame*>(GetActiveChild());
    // The help pages describe configuration parameters: anywhere else the
    // user is told so, rather than left wondering whether Help worked.
    if (!child) {
        ShowPlainMessage(kHelpOutsideConfiguration);
        return;
    }
    help_.Open(HelpTopicOf(child->HelpParam()));
}

void CMainFrame::SwitchLook(int id, bool store) {
    if (!IsAppLookId(id)) return;
    look_ = id;
    if (wxRibbonBar* bar = ribbon_.Bar()) {
        ribbon_.ShowLook(id);
        bar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        Layout();
        Refresh(true);
    }
    if (store) StoreAppLook(context_.GetProfile(), id);
}

void CMainFrame::RefreshAllViews() {
    if (!m_docManager) return;
    // Both configuration templates: an imported older file shows the same
    // options as a current one.
    wxDocTemplate* const current = GetTemplate(IDR_TW4_CONFIG);
    wxDocTemplate* const older = GetTemplate(IDR_K3X_CONFIG);
    for (wxDocument* doc : m_docManager->GetDocumentsVector()) {
        wxDocTemplate* t = doc->GetDocumentTemplate();
        if (t && (t == current || t == older)) doc->UpdateAllViews();
    }
}

std::vector<ConfigDocumentLink> CMainFrame::ConfigDocumentLinks(std::vector<CConfigDocBase*>* documents) const {
    return ferrolyn::ConfigDocumentLinks(m_docManager, GetTemplate(IDR_TW4_CONFIG), documents);
}

CConfigDocBase* CMainFrame::SelectConfigDocument(bool lastOnly, bool connectionText) {
    if (!m_docManager || !GetTemplate(IDR_TW4_CONFIG)) return nullptr;
    std::vector<CConfigDocBase*> docs;
    std::vector<ConfigDocumentLink> links = ConfigDocumentLinks(&docs);
    ChooserFunction chooser = [this](const std::vector<std::string>& lines) {
        if (chooserOverride) return chooserOverride(lines);
        CStringArrayDialog dlg(this, lines);
        if (dlg.ShowModal() != wxID_OK) return -1;
        return dlg.GetSelectedIndex();
    };
    int index = ChooseConfigDocument(links, lastOnly, connectionText, chooser);
    return index < 0 ? nullptr : docs[static_cast<size_t>(index)];
}

bool CMainFrame::AppendErrorLine(DocumentKey key, const std::string& line) {
    if (!m_docManager) return false;
    CConfigDocBase* doc = nullptr;
    for (wxDocument* d : m_docManager->GetDocumentsVector()) {
        auto* c = dynamic_cast<CConfigDocBase*>(d);
        if (c && c->ErrorLogKey() == key) doc = c;
    }
    if (!doc) return false;
    errorLogView_ = CErrorLogView::ShowFor(doc, errorLogView_, GetTemplate(IDR_ERRORLOG));
    if (!errorLogView_) return false;
    errorLogView_->AppendLine(line);
    return true;
}

void CMainFrame::ClearErrorLines() {
    if (errorLogView_) errorLogView_->ClearLines();
}

void CMainFrame::OnCloseRequest(wxCloseEvent& event) {
    if (BusyFlag() && event.CanVeto()) {
        event.Veto();
        return;
    }
    // The framework would close the documents one by one, each after its
    // own question: a Cancel at a later one would find the earlier ones
    // closed and their links dropped.
    if (auto* docs = dynamic_cast<CFerrolynDocManager*>(m_docManager); docs && event.CanVeto() && !docs->AskBeforeClosingAll()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    if (BusyFlag() || !m_docManager) return;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) m_docManager->CreateDocument(event.GetFiles()[i], wxDOC_SILENT);
}

}  // namespace ferrolyn
