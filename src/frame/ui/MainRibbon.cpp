#include "frame/ui/MainRibbon.h"

#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "base/AppLook.h"
#include "base/ui/RibbonArt.h"
#include "base/ui/ThemeArt.h"
#include "frame/ui/RibbonCommandBar.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "resources/RibbonLayout.h"

namespace ferrolyn {

namespace {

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

}  // namespace

wxRibbonBar* MainRibbon::Build(wxWindow* parent, int look) {
    bar_ = new wxRibbonBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                               wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
    if (IsAppLookId(look)) bar_->SetArtProvider(ArtForLook(look));

    // Drawn in the look's text colour at once, as a change of look redraws them.
    const wxColour tint = ButtonTint();
    for (const RibbonPageSpec& pageSpec : RibbonPages()) {
        auto* page = new wxRibbonPage(bar_, wxID_ANY, ToWx(pageSpec.label));
        for (const RibbonPanelSpec& panelSpec : pageSpec.panels) {
            RibbonCommandBar* bar = Panel(page, panelSpec.label, panelSpec.iconCommand);
            for (const RibbonButtonSpec& b : panelSpec.buttons) {
                const Command* command = FindCommand(b.id);
                const wxString caption = ToWx(command ? command->caption : "");
                buttons_.push_back({bar, b.id, caption, b.large, static_cast<int>(KindOf(b.kind)),
                                    ToWx(CommandTooltip(b.id))});
                AddButton(buttons_.back(), tint);
            }
        }
    }

    bar_->Realize();
    bar_->SetActivePage(static_cast<size_t>(RIBBON_PAGE_HOME));
    // Once the bar has done its own layout for the new width or page.
    auto fitLater = [this](wxEvent& e) {
        e.Skip();
        if (fitPending_) return;
        fitPending_ = true;
        bar_->CallAfter([this] {
            fitPending_ = false;
            FitShownPage();
        });
    };
    bar_->Bind(wxEVT_SIZE, fitLater);
    bar_->Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, fitLater);
    return bar_;
}

void MainRibbon::FitShownPage() {
    // The framework widens a page's panels narrowest first and stops at the
    // first that does not fit, so a window that grew to its width (as every
    // window does when it first shows) could keep a panel folded though the
    // same width holds it unfolded when the window is narrowed to it.
    // Laid out at a width that holds every panel whole, then narrowed to
    // the bar's, the page folds only what does not fit.
    if (!bar_ || ExpandedPanelOpen() || bar_->GetActivePage() < 0) return;
    wxRibbonPage* page = bar_->GetPage(bar_->GetActivePage());
    wxRect rect = page ? page->GetRect() : wxRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    page->AdjustRectToIncludeScrollButtons(&rect);
    constexpr int kEveryPanelWhole = 1 << 14;
    page->SetSize(rect.x, rect.y, kEveryPanelWhole, rect.height);
    page->Layout();
    page->SetSizeWithScrollButtonAdjustment(rect.x, rect.y, rect.width, rect.height);
    page->Layout();
    page->Refresh();
}

wxColour MainRibbon::ButtonTint() const {
    if (!bar_ || !bar_->GetArtProvider()) return wxNullColour;
    return bar_->GetArtProvider()->GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR);
}

void MainRibbon::AddButton(const Button& b, const wxColour& tint) {
    const wxBitmap big = CommandBitmap(b.id, b.label, b.large ? 32 : 16, tint);
    const wxBitmap small = b.large ? CommandBitmap(b.id, b.label, 16, tint) : big;
    b.bar->AddButton(b.id, b.label, big, small, wxNullBitmap, wxNullBitmap, static_cast<wxRibbonButtonKind>(b.kind),
                     b.help);
}

void MainRibbon::PaintButtonIcons() {
    if (!bar_ || !bar_->GetArtProvider()) return;
    const wxColour tint = ButtonTint();
    // The bars are filled afresh: the icons follow the look's text colour,
    // and a bar's layout is made from its buttons' pictures.
    wxRibbonButtonBar* cleared = nullptr;
    for (const Button& b : buttons_) {
        if (b.bar != cleared) {
            b.bar->ClearButtons();
            cleared = b.bar;
        }
        AddButton(b, tint);
    }
}

void MainRibbon::ShowLook(int look) {
    if (!bar_) return;
    bar_->SetArtProvider(ArtForLook(look));
    PaintButtonIcons();
    bar_->Realize();
    FitShownPage();
}

bool MainRibbon::CloseExpandedPanels() {
    bool closed = false;
    for (size_t p = 0; bar_ && p < bar_->GetPageCount(); ++p)
        for (wxWindow* child : bar_->GetPage(p)->GetChildren())
            if (auto* panel = dynamic_cast<wxRibbonPanel*>(child); panel && panel->GetExpandedPanel())
                closed = panel->HideExpanded() || closed;
    return closed;
}

wxRibbonPanel* MainRibbon::NewExpandedPanel() {
    for (size_t p = 0; bar_ && p < bar_->GetPageCount(); ++p) {
        for (wxWindow* child : bar_->GetPage(p)->GetChildren()) {
            auto* panel = dynamic_cast<wxRibbonPanel*>(child);
            wxRibbonPanel* expanded = panel ? panel->GetExpandedPanel() : nullptr;
            if (!expanded || expanded == expanded_.get()) continue;
            expanded_ = expanded;
            return expanded;
        }
    }
    return nullptr;
}

}  // namespace ferrolyn
