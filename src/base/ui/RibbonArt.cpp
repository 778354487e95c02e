/*
 * Builds the ribbon's art provider for each program look and recolours its labels so that text
 * stays readable on its backgrounds. ArtForLook picks a colour scheme and a base art style (AUI or
 * MSW) from the look's command id. It wraps that style in LabelFittingArt so that panels are never
 * narrower than their titles, applies the scheme, and then calls MakeLabelsReadable.
 * MakeLabelsReadable reads the background colours the scheme produced, so it must run after
 * SetColourScheme. For each label colour it runs SetReadable against that label's backgrounds, and
 * it then blends a fainter colour for disabled buttons.
 */
#include "base/ui/RibbonArt.h"

#include <wx/dc.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/panel.h>

#include <initializer_list>
#include <vector>

#include "base/LookColours.h"
#include "resources/CommandIds.h"

namespace ferrolyn {

namespace {

// An art provider that never makes a panel narrower than its label, so
// that a long panel title stays whole instead of ending in an ellipsis.
template <class Base>
class LabelFittingArt : public Base {
public:
    // A copy made through Clone keeps the label fitting only because it is built as the same
    // wrapper type; CloneTo then copies the base provider's settings into it.
    wxRibbonArtProvider* Clone() const override {
        auto* copy = new LabelFittingArt<Base>;
        this->CloneTo(copy);
        return copy;
    }
    // Takes the base size and widens only x, to the label's width in the panel label font plus the
    // margin. For example, a 90 px label needs 106, so a base width of 80 becomes 106 and one of
    // 120 stays 120. This leaves the label font set on dc.
    wxSize GetPanelSize(wxDC& dc, const wxRibbonPanel* wnd, wxSize client, wxPoint* offset) override {
        wxSize size = Base::GetPanelSize(dc, wnd, client, offset);
        dc.SetFont(this->GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
        const int needed = dc.GetTextExtent(wnd->GetLabel()).x + kPanelLabelMargin;
        if (size.x < needed) size.x = needed;
        return size;
    }
    // Pixels added to the label's text width, as room around the title.
    static constexpr int kPanelLabelMargin = 16;
};

Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
wxColour ToColour(Rgb c) { return wxColour(c.r, c.g, c.b); }

// Text drawn on these backgrounds gets the colour that reads on all of them;
// a background too close to it in brightness is moved away from it.
void SetReadable(wxRibbonArtProvider& art, int text, std::initializer_list<int> backgrounds) {
    // Only valid background colours count; when none is valid, the text colour is left unchanged.
    std::vector<Rgb> colours;
    for (int b : backgrounds) {
        const wxColour c = art.GetColour(b);
        if (c.IsOk()) colours.push_back(ToRgb(c));
    }
    if (colours.empty()) return;
    // A single text colour is chosen over all valid backgrounds at once, so it serves both ends of
    // a gradient.
    const Rgb chosen = ReadableTextOnAll(colours.data(), static_cast<int>(colours.size()));
    art.SetColour(text, ToColour(chosen));
    // Light text (luminance above 0.5) darkens each background by lightness 92 per step, and dark
    // text lightens it by 108. Each background takes at most 20 steps towards kReadableContrast,
    // so one that never reaches it keeps its colour after the twentieth step.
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
        // One part label to two parts page background. For example, a label of (0,0,0) on a page
        // of (240,240,240) gives (160,160,160).
        art.SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_DISABLED_COLOUR,
                      wxColour((label.Red() + 2 * page.Red()) / 3, (label.Green() + 2 * page.Green()) / 3,
                               (label.Blue() + 2 * page.Blue()) / 3));
    }
}

// A look as a ribbon art provider with a colour scheme.
wxRibbonArtProvider* ArtForLook(int id) {
    // Ids not listed keep this default, which has the same values as the 2007 blue look. aui
    // chooses the AUI-style base art and otherwise the MSW style.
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
    // The provider is newly allocated and returned to the caller.
    wxRibbonArtProvider* art = s.aui ? static_cast<wxRibbonArtProvider*>(new LabelFittingArt<wxRibbonAUIArtProvider>)
                                     : static_cast<wxRibbonArtProvider*>(new LabelFittingArt<wxRibbonMSWArtProvider>);
    art->SetColourScheme(s.primary, s.secondary, s.tertiary);
    MakeLabelsReadable(*art);
    return art;
}


}  // namespace ferrolyn
