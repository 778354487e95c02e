#include "views/ui/PrintDialogs.h"

#include <wx/cmndata.h>
#include <wx/print.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

namespace ferrolyn {

namespace {

void DropPreview(GtkPrintUnixDialog* dialog) {
    const auto caps = gtk_print_unix_dialog_get_manual_capabilities(dialog);
    if (caps & GTK_PRINT_CAPABILITY_PREVIEW)
        gtk_print_unix_dialog_set_manual_capabilities(dialog,
                                                      static_cast<GtkPrintCapabilities>(caps & ~GTK_PRINT_CAPABILITY_PREVIEW));
    // The dialog shows its Preview button by the capabilities; hide it in
    // case it is already up.
    if (GtkWidget* preview = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY))
        gtk_widget_hide(preview);
}

// Runs whenever a widget is mapped; the print dialog is created and shown
// inside the toolkit's print operation, out of the program's reach otherwise.
gboolean OnMap(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&params[0])) {
        auto* object = static_cast<GObject*>(g_value_get_object(&params[0]));
        if (object && GTK_IS_PRINT_UNIX_DIALOG(object)) DropPreview(GTK_PRINT_UNIX_DIALOG(object));
    }
    return TRUE;  // stay installed
}

}  // namespace

void OfferNoPrintPreview() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The class must exist before its signal can be looked up.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (map) g_signal_add_emission_hook(map, 0, OnMap, nullptr, nullptr);
}

bool PrintWithoutPageRange(wxWindow* parent, wxPrintout& printout, bool prompt) {
    OfferNoPrintPreview();
    wxPrintDialogData data;
    data.EnablePageNumbers(false);
    data.EnableSelection(false);
    wxPrinter printer(&data);
    return printer.Print(parent, &printout, prompt);
}

}  // namespace ferrolyn
