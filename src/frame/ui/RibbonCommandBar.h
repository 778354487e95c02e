#pragma once
// A ribbon button bar that keeps the state it draws each button in: what
// its own update pass (or any other caller) last applied. Tests read the
// commands' states from here, as a user reads them off the ribbon.
#include <wx/ribbon/buttonbar.h>

#include <optional>
#include <set>

namespace ferrolyn {

class RibbonCommandBar : public wxRibbonButtonBar {
public:
    explicit RibbonCommandBar(wxWindow* parent) : wxRibbonButtonBar(parent) {}

    void EnableButton(int buttonId, bool enable = true) override;
    void ToggleButton(int buttonId, bool checked) override;
    void ClearButtons() override;

    // Whether the button is drawn enabled; nullopt when the bar has none.
    std::optional<bool> DrawsEnabled(int buttonId) const;
    // Whether the button is drawn pressed (checked).
    bool DrawsChecked(int buttonId) const { return checked_.count(buttonId) > 0; }

private:
    std::set<int> disabled_;
    std::set<int> checked_;
};

}  // namespace ferrolyn
