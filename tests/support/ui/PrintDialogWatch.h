#pragma once
// Reads the toolkit's print dialog while a print waits on it: which page
// ranges it offers the user, read from its own radio buttons by their
// labels; then cancels it.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <functional>
#include <string>

namespace ferrolyn::test {

// The dialog's widget of a name its layout gives (locale-independent), or null.
inline GtkWidget* NamedWidget(GtkWidget* widget, const char* name) {
    if (GTK_IS_BUILDABLE(widget)) {
        const char* own = gtk_buildable_get_name(GTK_BUILDABLE(widget));
        if (own && std::string(own) == name) return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && !found; c = c->next) found = NamedWidget(GTK_WIDGET(c->data), name);
    g_list_free(children);
    return found;
}

struct RangeShown {
    bool shown = false;
    bool allPages = false;   // chosen
    bool pageRange = false;  // can be chosen
    bool selection = false;  // can be chosen
};

inline void CollectRanges(GtkWidget* widget, RangeShown& out) {
    if (GTK_IS_RADIO_BUTTON(widget)) {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        std::string label = text ? text : "";
        std::erase(label, '_');
        const bool usable = gtk_widget_is_visible(widget) && gtk_widget_is_sensitive(widget);
        if (label == "All Pages") out.allPages = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
        if (label == "Pages:") out.pageRange = usable;
        if (label == "Selection") out.selection = usable;
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { CollectRanges(child, *static_cast<RangeShown*>(data)); }, &out);
}

// Runs print, which is to show a print dialog, reads that dialog and
// cancels it; shown stays false when none came within 20 s.
inline RangeShown ShownRanges(const std::function<void()>& print) {
    struct Watch {
        RangeShown seen;
        int ticks = 0;
    } watch;
    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            GtkWidget* dialog = nullptr;
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next)
                if (GTK_IS_PRINT_UNIX_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
                    dialog = GTK_WIDGET(l->data);
            g_list_free(windows);
            if (!dialog) return ++w->ticks < 400 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            w->seen.shown = true;
            CollectRanges(dialog, w->seen);
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        },
        &watch);
    print();
    return watch.seen;
}

}  // namespace ferrolyn::test
