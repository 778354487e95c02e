/*
 * The file-level state below is shared by the event filter, the assertion handler and the timer
 * callback. The MenuWatch constructor clears that state and installs the filter and handler, and
 * the destructor removes them and restores the previous handler.
 */
#include "MenuWatch.h"

#include <gtk/gtk.h>
#include <wx/debug.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>

namespace {

std::vector<MenuWatch::Menu> opened;
std::vector<std::string> asserts;
std::function<void(size_t)> whileOpen;

// Keeps the file, line, condition and message; the function-name argument is dropped.
void NoteAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
    asserts.push_back(file.utf8_string() + ":" + std::to_string(line) + ": " + cond.utf8_string() + " " +
                      msg.utf8_string());
}

gboolean CloseMenu(gpointer data) {
    auto* menu = static_cast<GtkWidget*>(data);
    // whileOpen receives the index of the last menu noted, which is the one being closed.
    if (whileOpen && !opened.empty()) whileOpen(opened.size() - 1);
    gtk_menu_popdown(GTK_MENU(menu));
    // Releases the reference FilterEvent took when it set the timer.
    g_object_unref(menu);
    return G_SOURCE_REMOVE;
}

// Recurses into submenus, so their items follow their parent item in one flat list.
void Note(const wxMenu& menu, MenuWatch::Menu& out) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        out.push_back({item->GetId(), item->GetItemLabelText().utf8_string(), item->IsEnabled()});
        if (const wxMenu* sub = item->GetSubMenu()) Note(*sub, out);
    }
}

class OpenFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_MENU_OPEN) return Event_Skip;
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        // A popup only; a menu bar's menus are not watched.
        if (!menu || !menu->m_popupShown || !menu->m_menu) return Event_Skip;
        MenuWatch::Menu items;
        Note(*menu, items);
        opened.push_back(std::move(items));
        // CloseMenu runs after 50 ms; the extra reference keeps the menu widget alive until then.
        g_timeout_add(50, CloseMenu, g_object_ref(menu->m_menu));
        return Event_Skip;
    }
};

OpenFilter filter;
wxAssertHandler_t previous = nullptr;

}  // namespace

MenuWatch::MenuWatch() {
    opened.clear();
    asserts.clear();
    // The previous handler is kept so the destructor can put it back.
    previous = wxSetAssertHandler(NoteAssert);
    wxEvtHandler::AddFilter(&filter);
}

MenuWatch::~MenuWatch() {
    whileOpen = nullptr;
    wxEvtHandler::RemoveFilter(&filter);
    wxSetAssertHandler(previous);
}

const std::vector<MenuWatch::Menu>& MenuWatch::Opened() const { return opened; }
const std::vector<std::string>& MenuWatch::Asserts() const { return asserts; }
void MenuWatch::WhileOpen(std::function<void(size_t menu)> act) { whileOpen = std::move(act); }
