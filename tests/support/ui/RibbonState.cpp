/*
 * Reads whether the main window draws a command enabled, the way a user would see it. For one
 * page, RibbonDrawsEnabled brings that page forward and runs an update pass. It then walks the
 * page's panels, opening a collapsed panel's expanded copy if needed, and asks the first
 * RibbonCommandBar holding the id. ShownEnabled tries the File, Home and Emulator pages in that
 * order and takes the first answer. If no page has the button, it looks in the menus that the File
 * New and ribbon style buttons open.
 */
#include "RibbonState.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "resources/CommandIds.h"
#include "resources/Commands.h"
#include "frame/ui/CMainFrame.h"
#include "frame/ui/CommandMenu.h"
#include "frame/ui/RibbonCommandBar.h"

using namespace ferrolyn;

std::optional<bool> RibbonDrawsEnabled(CMainFrame& frame, int page, int id) {
    wxRibbonBar* ribbon = frame.GetRibbonBar();
    // With no ribbon or a page out of range there is nothing to read; the sign check comes before
    // the cast, so a negative page never turns into a huge size_t.
    if (!ribbon || page < 0 || static_cast<size_t>(page) >= ribbon->GetPageCount()) return std::nullopt;
    ribbon->SetActivePage(static_cast<size_t>(page));
    // The update-UI pass gives the button bars the command's current state before any bar is
    // asked.
    ribbon->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    for (wxWindow* child : ribbon->GetPage(static_cast<size_t>(page))->GetChildren()) {
        auto* panel = dynamic_cast<wxRibbonPanel*>(child);
        if (!panel) continue;
        // A panel too narrow for its buttons shows one button that opens
        // them: the user opens it to see them, and so does this.
        const bool opened = panel->IsMinimised() && panel->ShowExpanded();
        // When the expanded copy exists its children are read, else the panel's own.
        wxRibbonPanel* shown = opened && panel->GetExpandedPanel() ? panel->GetExpandedPanel() : panel;
        shown->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        std::optional<bool> drawn;
        for (wxWindow* w : shown->GetChildren())
            if (auto* bar = dynamic_cast<RibbonCommandBar*>(w); bar && !drawn) drawn = bar->DrawsEnabled(id);
        // The expanded copy is hidden again before returning, so every read starts from a
        // collapsed panel.
        if (opened) panel->HideExpanded();
        if (drawn) return drawn;
    }
    return std::nullopt;
}

bool ShownEnabled(CMainFrame& frame, int id) {
    // The first page that knows the button decides; later pages are not visited.
    for (int page : {RIBBON_PAGE_FILE, RIBBON_PAGE_HOME, RIBBON_PAGE_EMULATOR})
        if (std::optional<bool> drawn = RibbonDrawsEnabled(frame, page, id)) return *drawn;
    // The cast makes both entries int, so the braced list deduces one type.
    for (int button : {int(ID_FILE_NEW), ID_RIBBON_STYLE}) {
        std::unique_ptr<CommandMenu> menu = frame.MakeButtonMenu(button);
        // A button that makes no menu is skipped.
        if (wxMenuItem* item = menu ? menu->ItemOf(id) : nullptr) return item->IsEnabled();
    }
    // The failure is recorded, and false is returned so the caller can go on.
    ADD_FAILURE() << "command " << id << " is shown nowhere";
    return false;
}
