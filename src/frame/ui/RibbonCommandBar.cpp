/*
 * Passes each enable and toggle call on to the base bar, then records it in two id sets so the
 * drawn state can be read back; ClearButtons empties both sets along with the buttons.
 */
#include "frame/ui/RibbonCommandBar.h"

namespace ferrolyn {

void RibbonCommandBar::EnableButton(int buttonId, bool enable) {
    wxRibbonButtonBar::EnableButton(buttonId, enable);
    // Ids the bar does not hold are not recorded, so the sets name only existing buttons.
    if (!GetItemById(buttonId)) return;
    if (enable) disabled_.erase(buttonId);
    else disabled_.insert(buttonId);
}

void RibbonCommandBar::ToggleButton(int buttonId, bool checked) {
    wxRibbonButtonBar::ToggleButton(buttonId, checked);
    if (!GetItemById(buttonId)) return;
    if (checked) checked_.insert(buttonId);
    else checked_.erase(buttonId);
}

void RibbonCommandBar::ClearButtons() {
    wxRibbonButtonBar::ClearButtons();
    // Buttons added afresh start enabled and released.
    disabled_.clear();
    checked_.clear();
}

std::optional<bool> RibbonCommandBar::DrawsEnabled(int buttonId) const {
    if (!GetItemById(buttonId)) return std::nullopt;
    // A button absent from disabled_ counts as enabled, as new buttons are.
    return disabled_.count(buttonId) == 0;
}

}  // namespace ferrolyn
