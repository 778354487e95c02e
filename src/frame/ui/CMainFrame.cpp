#include "frame/ui/CMainFrame.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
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
#include "resources/RibbonLayout.h"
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
#include "base/ui/ModalWindowGuard.h"
#include "frame/ui/RibbonCommandBar.h"
#include "base/ui/ThemeArt.h"
#include "base/LookColours.h"

namespace ferrolyn {

// The framework's commands use wx's stock ids so that wxDocManager and the
// controls handle them.
static_assert(int(ID_FILE_OPEN) == int(wxID_OPEN) && int(ID_FILE_CLOSE) == int(wxID_CLOSE) && int(ID_FILE_NEW) == int(wxID_NEW));
static_assert(int(ID_FILE_SAVE) == int(wxID_SAVE) && int(ID_FILE_SAVE_AS) == int(wxID_SAVEAS) && int(ID_APP_EXIT) == int(wxID_EXIT));
static_assert(int(ID_EDIT_UNDO) == int(wxID_UNDO) && int(ID_HELP) == int(wxID_HELP) && int(ID_FILE_PRINT) == int(wxID_PRINT));
static_assert(int(ID_FILE_PRINT_SETUP) == int(wxID_PRINT_SETUP) && int(ID_FILE_PRINT_PREVIEW) == int(wxID_PREVIEW));
static_assert(int(ID_APP_ABOUT) == int(wxID_ABOUT) && int(ID_HELP_FINDER) == int(wxID_HELP_CONTENTS) && int(ID_DEFAULT_HELP) == int(wxID_HELP_INDEX));
static_assert(int(ID_CONTEXT_HELP) == int(wxID_HELP_CONTEXT) && int(ID_EDIT_CUT) == int(wxID_CUT) && int(ID_EDIT_COPY) == int(wxID_COPY));
static_assert(int(ID_EDIT_PASTE) == int(wxID_PASTE) && int(ID_EDIT_CLEAR) == int(wxID_CLEAR) && int(ID_EDIT_FIND) == int(wxID_FIND));
static_assert(int(ID_EDIT_SELECT_ALL) == int(wxID_SELECTALL));

namespace {

// The main window's keyboard shortcuts.
struct Shortcut {
    int flags;
    int key;
    int command;
};
constexpr Shortcut kShortcuts[] = {
    {wxACCEL_CTRL, 'N', ID_FILE_NEW},
    {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
    {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
    {wxACCEL_CTRL, 'P', ID_FILE_PRINT},
    {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
    {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},
    {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
    {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
    {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
    {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
    {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
    {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
    {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},
    {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
    {wxACCEL_NORMAL, WXK_F1, ID_HELP},
    {wxACCEL_SHIFT, WXK_F1, ID_CONTEXT_HELP},
};

// The command of the shortcut a key press is, or 0.
int ShortcutCommand(const wxKeyEvent& key) {
    const int flags = (key.ControlDown() ? wxACCEL_CTRL : 0) | (key.ShiftDown() ? wxACCEL_SHIFT : 0) |
                      (key.AltDown() ? wxACCEL_ALT : 0);
    int code = key.GetKeyCode();
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (const Shortcut& k : kShortcuts)
        if (k.flags == flags && k.key == code) return k.command;
    return 0;
}

// Room for the field's border and margins around a pane's text.
constexpr int kPanePadding = 24;
// The height of the document area below the ribbon in the smallest window:
// the document tabs and a few lines.
constexpr int kMinimumDocumentArea = 80;

CMainFrame*& Instance() {
    static CMainFrame* frame = nullptr;
    return frame;
}

// Panels shrink to a single dropdown button when the window is too narrow
// for them; it shows the panel's first command's icon.
RibbonCommandBar* Panel(wxRibbonPage* page, const char* label, int iconCommand) {
    const wxString text = ToWx(label);
    auto* panel = new wxRibbonPanel(page, wxID_ANY, text, CommandBitmap(iconCommand, text, 32));
    return new RibbonCommandBar(panel);
}

wxRibbonButtonKind KindOf(RibbonButtonKind kind) {
    switch (kind) {
        case RibbonButtonKind::Dropdown: return wxRIBBON_BUTTON_DROPDOWN;
        case RibbonButtonKind::Hybrid: return wxRIBBON_BUTTON_HYBRID;
        case RibbonButtonKind::Normal: break;
    }
    return wxRIBBON_BUTTON_NORMAL;
}

// An art provider that never makes a panel narrower than its label, so
// that a long panel title stays whole instead of ending in an ellipsis.
template <class Base>
class LabelFittingArt : public Base {
public:
    wxRibbonArtProvider* Clone() const override {
        auto* copy = new LabelFittingArt<Base>;
        this->CloneTo(copy);
        return copy;
    }
    wxSize GetPanelSize(wxDC& dc, const wxRibbonPanel* wnd, wxSize client, wxPoint* offset) override {
        wxSize size = Base::GetPanelSize(dc, wnd, client, offset);
        dc.SetFont(this->GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
        const int needed = dc.GetTextExtent(wnd->GetLabel()).x + kPanelLabelMargin;
        if (size.x < needed) size.x = needed;
        return size;
    }
    static constexpr int kPanelLabelMargin = 16;
};

Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
wxColour ToColour(Rgb c) { return wxColour(c.r, c.g, c.b); }

// Text drawn on these backgrounds gets the colour that reads on all of them;
// a background too close to it in brightness is moved away from it.
void SetReadable(wxRibbonArtProvider& art, int text, std::initializer_list<int> backgrounds) {
    std::vector<Rgb> colours;
    for (int b : backgrounds) {
        const wxColour c = art.GetColour(b);
        if (c.IsOk()) colours.push_back(ToRgb(c));
    }
    if (colours.empty()) return;
    const Rgb chosen = ReadableTextOnAll(colours.data(), static_cast<int>(colours.size()));
    art.SetColour(text, ToColour(chosen));
    const bool lightText = RelativeLuminance(chosen) > 0.5;
    for (int b : backgrounds) {
        wxColour c = art.GetColour(b);
        for (int step = 0; c.IsOk() && step < 20 && ContrastRatio(chosen, ToRgb(c)) < kReadableContrast; ++step)
            c = c.ChangeLightness(lightText ? 92 : 108);
        if (c.IsOk()) art.SetColour(b, c);
    }
}

}  // namespace

void MakeLabelsReadable(wxRibbonArtProvider& art) {
    // The colour schemes derive their backgrounds from one colour; the
    // texts must follow, or a dark look draws dark text on dark grey.
    SetReadable(art, wxRIBBON_ART_TAB_LABEL_COLOUR, {wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR,
                                                     wxRIBBON_ART_TAB_CTRL_BACKGROUND_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_TAB_ACTIVE_LABEL_COLOUR, {wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_COLOUR,
                                                            wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_TAB_HOVER_LABEL_COLOUR, {wxRIBBON_ART_TAB_HOVER_BACKGROUND_COLOUR,
                                                           wxRIBBON_ART_TAB_HOVER_BACKGROUND_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR,
                {wxRIBBON_ART_PAGE_BACKGROUND_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_GRADIENT_COLOUR,
                 wxRIBBON_ART_PAGE_BACKGROUND_TOP_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_TOP_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_PANEL_LABEL_COLOUR, {wxRIBBON_ART_PANEL_LABEL_BACKGROUND_COLOUR,
                                                       wxRIBBON_ART_PANEL_LABEL_BACKGROUND_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_PANEL_HOVER_LABEL_COLOUR, {wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_COLOUR,
                                                             wxRIBBON_ART_PANEL_HOVER_LABEL_BACKGROUND_GRADIENT_COLOUR});
    SetReadable(art, wxRIBBON_ART_PANEL_MINIMISED_LABEL_COLOUR,
                {wxRIBBON_ART_PAGE_BACKGROUND_COLOUR, wxRIBBON_ART_PAGE_BACKGROUND_GRADIENT_COLOUR});
    // A disabled command stays legible but plainly fainter than the others.
    const wxColour label = art.GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR);
    const wxColour page = art.GetColour(wxRIBBON_ART_PAGE_BACKGROUND_COLOUR);
    if (label.IsOk() && page.IsOk()) {
        art.SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_DISABLED_COLOUR,
                      wxColour((label.Red() + 2 * page.Red()) / 3, (label.Green() + 2 * page.Green()) / 3,
                               (label.Blue() + 2 * page.Blue()) / 3));
    }
}

namespace {

// A look as a ribbon art provider with a colour scheme.
wxRibbonArtProvider* ArtForLook(int id) {
    struct Scheme { bool aui; wxColour primary, secondary, tertiary; };
    Scheme s{false, wxColour(194, 216, 241), wxColour(255, 223, 114), wxColour(0, 0, 0)};
    switch (id) {
        case ID_VIEW_APPLOOK_WIN_2000: s = {true, wxColour(212, 208, 200), wxColour(10, 36, 106), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_OFF_XP: s = {true, wxColour(219, 216, 209), wxColour(182, 189, 210), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_WIN_XP: s = {false, wxColour(190, 210, 240), wxColour(255, 200, 100), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_OFF_2003: s = {false, wxColour(158, 190, 245), wxColour(255, 211, 140), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_VS_2005: s = {true, wxColour(236, 233, 216), wxColour(193, 210, 238), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_VS_2008: s = {false, wxColour(214, 219, 233), wxColour(255, 231, 162), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_OFF_2007_BLUE: s = {false, wxColour(194, 216, 241), wxColour(255, 223, 114), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_OFF_2007_BLACK: s = {false, wxColour(60, 60, 60), wxColour(255, 200, 80), wxColour(255, 255, 255)}; break;
        case ID_VIEW_APPLOOK_OFF_2007_SILVER: s = {false, wxColour(208, 212, 221), wxColour(255, 223, 114), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_OFF_2007_AQUA: s = {false, wxColour(200, 228, 232), wxColour(255, 223, 114), wxColour(0, 0, 0)}; break;
        case ID_VIEW_APPLOOK_WINDOWS_7: s = {false, wxColour(233, 239, 246), wxColour(177, 211, 243), wxColour(0, 0, 0)}; break;
        default: break;
    }
    wxRibbonArtProvider* art = s.aui ? static_cast<wxRibbonArtProvider*>(new LabelFittingArt<wxRibbonAUIArtProvider>)
                                     : static_cast<wxRibbonArtProvider*>(new LabelFittingArt<wxRibbonMSWArtProvider>);
    art->SetColourScheme(s.primary, s.secondary, s.tertiary);
    MakeLabelsReadable(*art);
    return art;
}


// Where help pages may lie: beside the program (the build tree), beside the
// templates, where an install puts them, and the older layout.
std::vector<std::string> HelpFolders() {
    std::vector<std::string> folders{ProgramFolder() + "hlp/", DataFolderPath + "hlp/"};
    for (const std::string& dir : SystemDataDirs())
        folders.push_back(dir + "/Pellmor/Ferrolyn/" + VersionFolderText() + "/hlp/");
    folders.push_back(ProgramFolder() + "../Ferrolyn/hlp/");
    return folders;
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

bool CMainFrame::LoadFrame(wxDocManager* manager) {
    if (!Create(manager, nullptr, wxID_ANY, title_, wxDefaultPosition, wxSize(1100, 760),
                wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
        return false;
    if (auto* dm = dynamic_cast<CFerrolynDocManager*>(manager)) {
        // Through Get(): the manager may outlive the window by a moment.
        dm->SetActiveWindowProvider([] {
            CMainFrame* f = CMainFrame::Get();
            return f ? static_cast<wxWindow*>(f->GetActiveChild()) : nullptr;
        });
        dm->SetContextProvider([] {
            FrameCommandContext c;
            c.busy = ferrolyn::BusyFlag();
            if (CMainFrame* f = CMainFrame::Get()) {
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
    BuildRibbon();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ribbon_, 0, wxEXPAND);
    sizer->Add(GetClientWindow(), 1, wxEXPAND);
    SetSizer(sizer);
    BuildStatusBar();
    // The ribbon was built in the stored look: only the commands' states
    // remain to be shown.
    ribbon_->UpdateWindowUI(wxUPDATE_UI_RECURSE);

    std::vector<wxAcceleratorEntry> keys;
    for (const Shortcut& k : kShortcuts) keys.emplace_back(k.flags, k.key, k.command);
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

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
        CloseExpandedPanels();
        e.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        CloseExpandedPanels();
        e.Skip();
    });
    // Escape closes an open popup wherever the keyboard focus is: the window
    // manager need not give the popup the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE && CloseExpandedPanels()) return;
        key.Skip();
    });
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    // Bound after the base's close handler so it is asked first.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseRequest, this);

    SetErrorLogSink(this);
    SetStatusTextSink([](const std::string& text, int index) {
        if (CMainFrame* f = CMainFrame::Get()) f->SetStatusText(text, index);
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

wxColour CMainFrame::ButtonTint() const {
    if (!ribbon_ || !ribbon_->GetArtProvider()) return wxNullColour;
    return ribbon_->GetArtProvider()->GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR);
}

void CMainFrame::AddRibbonButton(const RibbonButton& b, const wxColour& tint) {
    const wxBitmap big = CommandBitmap(b.id, b.label, b.large ? 32 : 16, tint);
    const wxBitmap small = b.large ? CommandBitmap(b.id, b.label, 16, tint) : big;
    b.bar->AddButton(b.id, b.label, big, small, wxNullBitmap, wxNullBitmap, static_cast<wxRibbonButtonKind>(b.kind),
                     b.help);
}

void CMainFrame::PaintButtonIcons() {
    if (!ribbon_ || !ribbon_->GetArtProvider()) return;
    const wxColour tint = ButtonTint();
    // The bars are filled afresh: the icons follow the look's text colour,
    // and a bar's layout is made from its buttons' pictures.
    wxRibbonButtonBar* cleared = nullptr;
    for (const RibbonButton& b : ribbonButtons_) {
        if (b.bar != cleared) {
            b.bar->ClearButtons();
            cleared = b.bar;
        }
        AddRibbonButton(b, tint);
    }
}

void CMainFrame::BuildRibbon() {
    ribbon_ = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                  wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
    // The stored look from the start: building the ribbon twice, once per
    // look, doubled the time to the first window.
    if (IsAppLookId(look_)) ribbon_->SetArtProvider(ArtForLook(look_));

    // Drawn in the look's text colour at once, as a change of look redraws them.
    const wxColour tint = ButtonTint();
    for (const RibbonPageSpec& pageSpec : RibbonPages()) {
        auto* page = new wxRibbonPage(ribbon_, wxID_ANY, ToWx(pageSpec.label));
        for (const RibbonPanelSpec& panelSpec : pageSpec.panels) {
            RibbonCommandBar* bar = Panel(page, panelSpec.label, panelSpec.iconCommand);
            for (const RibbonButtonSpec& b : panelSpec.buttons) {
                const Command* command = FindCommand(b.id);
                const wxString caption = ToWx(command ? command->caption : "");
                ribbonButtons_.push_back({bar, b.id, caption, b.large, static_cast<int>(KindOf(b.kind)),
                                          ToWx(CommandTooltip(b.id))});
                AddRibbonButton(ribbonButtons_.back(), tint);
            }
        }
    }

    ribbon_->Realize();
    ribbon_->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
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
    if (fixedPanes == fixedPanes_ || !ribbon_ || !GetStatusBar()) return;
    fixedPanes_ = fixedPanes;
    // A window narrower than its fixed panes gives the first pane a negative
    // width, and the status bar then draws its text into a rectangle the
    // drawing library rejects; one lower than the ribbon clips it the same
    // way. The window manager keeps a window no smaller than this.
    wxStatusBar* bar = GetStatusBar();
    const int width = fixedPanes + bar->GetTextExtent("Ferrolyn Ready").x + kPanePadding;
    const int height = ribbon_->GetBestSize().y + kMinimumDocumentArea;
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

bool CMainFrame::CloseExpandedPanels() {
    bool closed = false;
    for (size_t p = 0; ribbon_ && p < ribbon_->GetPageCount(); ++p)
        for (wxWindow* child : ribbon_->GetPage(p)->GetChildren())
            if (auto* panel = dynamic_cast<wxRibbonPanel*>(child); panel && panel->GetExpandedPanel())
                closed = panel->HideExpanded() || closed;
    return closed;
}

void CMainFrame::WatchExpandedPanel() {
    if (!ribbon_) return;
    for (size_t p = 0; p < ribbon_->GetPageCount(); ++p) {
        for (wxWindow* child : ribbon_->GetPage(p)->GetChildren()) {
            auto* panel = dynamic_cast<wxRibbonPanel*>(child);
            wxRibbonPanel* expanded = panel ? panel->GetExpandedPanel() : nullptr;
            if (!expanded || expanded == expandedPanel_.get()) continue;
            expandedPanel_ = expanded;
            // Escape closes the popup, as it closes any menu.
            // The popup is a window of its own, which would hold every key
            // while it is open: the main window's shortcuts close it and do
            // their work, as a menu's do.
            if (wxWindow* popup = wxGetTopLevelParent(expanded))
                popup->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
                    const int command = ShortcutCommand(key);
                    if (key.GetKeyCode() == WXK_ESCAPE) {
                        CallAfter([this] { CloseExpandedPanels(); });
                    } else if (command) {
                        CallAfter([this, command] {
                            CloseExpandedPanels();
                            DispatchCommand(command);
                        });
                    } else {
                        key.Skip();
                    }
                });
            // Where the keys go in the main window once the popup has gone.
            if (!popupOpen_) beforePopup_ = FocusWithin(this);
            popupOpen_ = true;
        }
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    WatchExpandedPanel();
    // The popup took the keyboard focus with it: the user's place in the
    // main window gets it back, or no shortcut would reach the window.
    if (popupOpen_ && !expandedPanel_) {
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
    // The command may have opened a dialog, which took the pointer away
    // without the bar seeing it leave: the button would stay drawn hot (a
    // greyed one looking enabled) until the pointer next crossed the bar.
    wxWeakRef<wxRibbonButtonBar> bar(event.GetBar());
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
            // The history's own items: it opens the file itself. No file
            // opens while busy, so none is offered then.
            if (m_docManager && m_docManager->GetFileHistory() && m_docManager->GetHistoryFilesCount() > 0)
                m_docManager->GetFileHistory()->AddFilesToMenu(menu.get());
            else
                menu->Append(wxID_ANY, "(none)")->Enable(false);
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
    menu->Bind(wxEVT_MENU, [this, chosen](wxCommandEvent& e) {
        if (const int command = chosen->CommandOf(e.GetId())) DispatchCommand(command);
        else e.Skip();
    });
    event.PopupMenu(menu.get());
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
    if (ribbon_) {
        ribbon_->SetArtProvider(ArtForLook(id));
        PaintButtonIcons();
        ribbon_->Realize();
        ribbon_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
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
    std::vector<ConfigDocumentLink> links;
    wxDocTemplate* configurations = GetTemplate(IDR_TW4_CONFIG);
    if (!m_docManager || !configurations) return links;
    for (wxDocument* d : m_docManager->GetDocumentsVector()) {
        if (d->GetDocumentTemplate() != configurations) continue;
        auto* doc = dynamic_cast<CConfigDocBase*>(d);
        if (!doc) continue;
        if (documents) documents->push_back(doc);
        ConfigDocumentLink link;
        link.title = doc->GetTitleText();
        link.online = doc->IsOnline();
        link.portIndex = doc->PortIndex();
        link.address = doc->GetComAddress();
        link.ipAddressText = doc->GetIPAddressText();
        links.push_back(std::move(link));
    }
    return links;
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
    // The view belongs to the document whose run it logs: another
    // document's failures get a view of their own.
    if (errorLogView_ && errorLogView_->GetDocument() != doc) {
        CErrorLogView* old = errorLogView_;
        old->CloseLogWindow();
        errorLogView_ = nullptr;
    }
    if (!errorLogView_) {
        CErrorLogView* view = nullptr;
        if (wxDocTemplate* t = GetTemplate(IDR_ERRORLOG)) view = dynamic_cast<CErrorLogView*>(t->CreateView(doc, 0));
        if (!view) view = CErrorLogView::CreateFor(doc);
        if (!view) return false;
        errorLogView_ = view;
        view->OnInitialUpdate();
    } else {
        errorLogView_->ActivateLogWindow();
    }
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
    event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    if (BusyFlag() || !m_docManager) return;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) m_docManager->CreateDocument(event.GetFiles()[i], wxDOC_SILENT);
}

}  // namespace ferrolyn
