#include "base/ui/PrintDialogs.h"

#include <wx/cmndata.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/utils.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "platform/ui/WxText.h"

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

// What the dialog of a whole document's print offers beyond all pages; none
// outside such a print.
struct WholeDocument {
    bool selection = false;
    bool selectionChosen = false;  // the user picked Selection in the dialog
};
std::optional<WholeDocument>& WholeDocumentOnly() {
    static std::optional<WholeDocument> only;
    return only;
}

// The dialog's widget of a name its layout gives (locale-independent), or null.
GtkWidget* FindNamed(GtkWidget* widget, const char* name) {
    if (GTK_IS_BUILDABLE(widget)) {
        const char* own = gtk_buildable_get_name(GTK_BUILDABLE(widget));
        if (own && std::strcmp(own, name) == 0) return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    struct Search {
        const char* name;
        GtkWidget* found;
    } search{name, nullptr};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (!s->found) s->found = FindNamed(child, s->name);
        },
        &search);
    return search.found;
}

// The page range cannot be chosen: the toolkit would print nothing for it,
// without a word. Nor can the selection, unless the print offers it: it then
// prints the whole document. The dialog may open on a page range: all pages
// it is.
void DropRanges(GtkPrintUnixDialog* dialog, const WholeDocument& whole) {
    gtk_print_unix_dialog_set_support_selection(dialog, whole.selection);
    gtk_print_unix_dialog_set_has_selection(dialog, whole.selection);
    if (GtkWidget* all = FindNamed(GTK_WIDGET(dialog), "all_pages_radio"))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(all), TRUE);
    for (const char* name : {"page_range_radio", "page_range_entry", whole.selection ? "" : "selection_radio"})
        if (GtkWidget* w = FindNamed(GTK_WIDGET(dialog), name)) gtk_widget_set_sensitive(w, FALSE);
}

// Runs whenever a widget is mapped; the print dialog is created and shown
// inside the toolkit's print operation, out of the program's reach otherwise.
gboolean OnMap(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&params[0])) {
        auto* object = static_cast<GObject*>(g_value_get_object(&params[0]));
        if (object && GTK_IS_PRINT_UNIX_DIALOG(object)) {
            DropPreview(GTK_PRINT_UNIX_DIALOG(object));
            if (WholeDocumentOnly()) DropRanges(GTK_PRINT_UNIX_DIALOG(object), *WholeDocumentOnly());
        }
    }
    return TRUE;  // stay installed
}

// Runs as a print operation starts printing, after its dialog and before
// the printout lays out its pages: what the user picked is known then.
gboolean OnBeginPrint(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    std::optional<WholeDocument>& whole = WholeDocumentOnly();
    if (whole && count > 0 && G_VALUE_HOLDS_OBJECT(&params[0])) {
        auto* object = static_cast<GObject*>(g_value_get_object(&params[0]));
        GtkPrintSettings* settings =
            object && GTK_IS_PRINT_OPERATION(object) ? gtk_print_operation_get_print_settings(GTK_PRINT_OPERATION(object))
                                                     : nullptr;
        whole->selectionChosen =
            whole->selection && settings && gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_SELECTION;
    }
    return TRUE;  // stay installed
}

constexpr const char* kNoDefaultPrinterText =
    "No default printer is available. Quick Print prints on the default printer: set one up, or use Print to choose "
    "where to print.";
// How long the printing systems may take to name their printers.
constexpr auto kPrinterSearch = std::chrono::seconds(5);

// The default printer's name, or "" when no printing system names one
// within the bound.
std::string DefaultPrinterName() {
    // Outlives this call when the search does not end in time: the toolkit
    // may still report printers to it later, and frees it when done.
    struct Search {
        std::string found;
        bool done = false;
        bool abandoned = false;
    };
    auto* search = new Search;
    gtk_enumerate_printers(
        [](GtkPrinter* printer, gpointer data) -> gboolean {
            auto* s = static_cast<Search*>(data);
            if (s->abandoned || !gtk_printer_is_default(printer)) return FALSE;
            s->found = gtk_printer_get_name(printer);
            return TRUE;
        },
        search,
        [](gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (s->abandoned) delete s;
            else s->done = true;
        },
        FALSE);
    // Events run while the printing systems answer: the document being
    // printed must not close under the printout meanwhile.
    const BusyGuard busy;
    const auto until = std::chrono::steady_clock::now() + kPrinterSearch;
    while (search->found.empty() && !search->done && std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(nullptr, FALSE)) wxMilliSleep(10);
    }
    std::string found = search->found;
    if (search->done) delete search;
    else search->abandoned = true;
    return found;
}

// Collects what the framework logs as errors while it prints (the printing
// system's reason for a failure), instead of a box of its own.
class ErrorCapture : public wxLog {
public:
    explicit ErrorCapture(std::string& into) : into_(into), previous_(wxLog::SetActiveTarget(this)) {}
    ~ErrorCapture() override { wxLog::SetActiveTarget(previous_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level > wxLOG_Warning) {
            if (previous_) previous_->LogRecord(level, msg, info);
            return;
        }
        std::string text = ToUtf8(msg);
        constexpr std::string_view kPrefix = "Error while printing: ";
        if (text.rfind(kPrefix, 0) == 0) text.erase(0, kPrefix.size());
        if (!into_.empty()) into_ += " ";
        into_ += text;
    }

private:
    std::string& into_;
    wxLog* previous_;
};

}  // namespace

void OfferNoPrintPreview() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The class must exist before its signal can be looked up.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (map) g_signal_add_emission_hook(map, 0, OnMap, nullptr, nullptr);
    g_type_class_unref(g_type_class_ref(GTK_TYPE_PRINT_OPERATION));
    const guint begin = g_signal_lookup("begin-print", GTK_TYPE_PRINT_OPERATION);
    if (begin) g_signal_add_emission_hook(begin, 0, OnBeginPrint, nullptr, nullptr);
}

bool PrintSelectionChosen() { return WholeDocumentOnly() && WholeDocumentOnly()->selectionChosen; }

bool PrintWithoutPageRange(wxWindow* parent, wxPrintout& printout, bool prompt, bool offerSelection) {
    OfferNoPrintPreview();
    wxPrintDialogData data;
    data.EnablePageNumbers(false);
    data.EnableSelection(offerSelection);
    if (!prompt) {
        // Without the dialog the toolkit prints on the default printer and
        // waits, without a bound, for every printing system to list its
        // printers; where none answers the print never starts and nobody
        // is told. The default printer is looked for here, within a bound,
        // and named, so that the toolkit need not search.
        const std::string printer = DefaultPrinterName();
        if (printer.empty()) {
            ShowMessage(kNoDefaultPrinterText, MB_OK | MB_ICONERROR);
            return false;
        }
        data.GetPrintData().SetPrinterName(ToWx(printer));
    }
    wxPrinter printer(&data);
    // The toolkit's dialog does not follow the two settings above.
    struct Shown {
        explicit Shown(bool selection) { WholeDocumentOnly() = WholeDocument{selection}; }
        ~Shown() { WholeDocumentOnly().reset(); }
    } shown(offerSelection);
    std::string reason;
    bool printed = false;
    {
        const ErrorCapture capture(reason);
        printed = printer.Print(parent, &printout, prompt);
    }
    if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR)
        ShowMessage("Unable to print: " + (reason.empty() ? std::string("the printing system gave no reason.") : reason),
                    MB_OK | MB_ICONERROR);
    return printed;
}

}  // namespace ferrolyn
