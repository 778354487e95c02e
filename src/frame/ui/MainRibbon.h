#pragma once
// The main window's ribbon: the pages, panels and buttons of
// resources/RibbonLayout, drawn in a look, with the popups of the panels that
// the window's width collapsed.
#include <wx/colour.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <vector>

class wxRibbonBar;
class wxRibbonButtonBar;
class wxRibbonPanel;
class wxWindow;

namespace ferrolyn {

class MainRibbon {
public:
    // Makes the bar under parent, drawn in look when it is one: built once,
    // in the stored look, since building it twice (once per look) doubled
    // the time to the first window.
    wxRibbonBar* Build(wxWindow* parent, int look);
    wxRibbonBar* Bar() const { return bar_; }
    // The bar in another look: its art, and the icons in its text colour.
    void ShowLook(int look);
    // The popup of a collapsed panel closed (its buttons back in the panel);
    // false when none was open.
    bool CloseExpandedPanels();
    // A collapsed panel's popup that opened since the last call, or null.
    wxRibbonPanel* NewExpandedPanel();
    // Whether the popup last returned by NewExpandedPanel is still open.
    bool ExpandedPanelOpen() const { return expanded_ != nullptr; }
    // The shown page's panels as wide as the bar lets them be, however
    // the bar came to its width.
    void FitShownPage();

private:
    struct Button {
        wxRibbonButtonBar* bar;
        int id;
        wxString label;
        bool large;
        int kind;
        wxString help;
    };
    static void AddButton(const Button& button, const wxColour& tint);
    // Icons in the look's text colour, with their greyed forms.
    void PaintButtonIcons();
    // The colour the command icons are drawn in: the look's label colour.
    wxColour ButtonTint() const;

    wxRibbonBar* bar_ = nullptr;
    std::vector<Button> buttons_;
    wxWeakRef<wxRibbonPanel> expanded_;
    bool fitPending_ = false;
};

}  // namespace ferrolyn
