// Printing a configuration window through the program's print commands and
// the toolkit's print dialog, onto the toolkit's file printer: what lands on
// paper is read back from the file.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "PrintDialogWatch.h"
#include "base/ui/CLinePrintout.h"
#include "frame/ui/CMainFrame.h"
#include "resources/CommandIds.h"
#include "views/ui/CDirectoryView.h"
#include "views/ui/CParamListView.h"

using namespace ferrolyn;

namespace {

GtkWidget* ShownPrintDialog() {
    GtkWidget* dialog = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) dialog = GTK_WIDGET(l->data);
    g_list_free(windows);
    return dialog;
}

// What the print dialog offered when it came up.
struct Offered {
    bool shown = false;
    bool allPages = false;   // chosen when it came up
    bool selection = false;  // can be chosen
    std::vector<std::string> boxesBefore;  // titles of other modal windows met first
};

// Runs print, which is to bring up the print dialog; the user there picks
// Selection (or leaves All Pages) and the file printer, and presses Print.
// Any other modal window met first is cancelled and noted.
Offered PrintThroughTheDialog(const std::function<void()>& print, bool pickSelection) {
    Offered seen;
    bool answered = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                seen.boxesBefore.push_back(d->GetTitle().utf8_string());
                d->EndModal(wxID_CANCEL);
            }
        GtkWidget* dialog = answered ? nullptr : ShownPrintDialog();
        if (!dialog) return;
        auto* unix = GTK_PRINT_UNIX_DIALOG(dialog);
        // The file printer appears once the toolkit has listed the printers.
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix);
        if (!printer || !gtk_printer_is_virtual(printer)) {
            GtkWidget* list = test::NamedWidget(dialog, "printer_treeview");
            GtkTreeModel* model = list ? gtk_tree_view_get_model(GTK_TREE_VIEW(list)) : nullptr;
            GtkTreeIter row;
            for (bool more = model && gtk_tree_model_get_iter_first(model, &row); more;
                 more = gtk_tree_model_iter_next(model, &row)) {
                for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
                    if (!g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_OBJECT)) continue;
                    GValue value = G_VALUE_INIT;
                    gtk_tree_model_get_value(model, &row, column, &value);
                    auto* object = static_cast<GObject*>(g_value_get_object(&value));
                    if (object && GTK_IS_PRINTER(object) && gtk_printer_is_virtual(GTK_PRINTER(object)))
                        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), &row);
                    g_value_unset(&value);
                }
            }
            return;
        }
        seen.shown = true;
        GtkWidget* all = test::NamedWidget(dialog, "all_pages_radio");
        GtkWidget* selection = test::NamedWidget(dialog, "selection_radio");
        seen.allPages = all && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(all));
        seen.selection = selection && gtk_widget_is_visible(selection) && gtk_widget_is_sensitive(selection);
        if (pickSelection && seen.selection) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(selection), TRUE);
        answered = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    });
    watch.Start(100);
    print();
    watch.Stop();
    return seen;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The pages of a PDF as the toolkit writes it.
int PdfPages(const std::string& pdf) {
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The file printer's output in the working folder, once written, moved to
// `keep`; false when none came.
bool KeepPrintedFile(FrameTestApp& t, const std::string& keep) {
    const std::string printed = t.root + "/work/output.pdf";
    for (int i = 0; i < 300 && !std::filesystem::exists(printed); ++i) {
        t.Pump();
        wxMilliSleep(20);
    }
    std::error_code ec;
    std::filesystem::rename(printed, keep, ec);
    return !ec;
}

// A new configuration's window with a directory selected, its list the
// view commands go to.
struct ConfigWindow {
    wxDocument* doc = nullptr;
    CParamListView* view = nullptr;
};

ConfigWindow OpenWithSelected(FrameTestApp& t, const char* directory) {
    ConfigWindow window;
    window.doc = t.NewConfigDocument();
    window.view = window.doc ? dynamic_cast<CParamListView*>(window.doc->GetFirstView()) : nullptr;
    const wxTreeItemId item = window.view ? window.view->TreeView()->FindItem(directory) : wxTreeItemId();
    if (!item.IsOk()) {
        window.view = nullptr;
        return window;
    }
    window.view->TreeView()->SelectItem(item);
    window.view->Activate(true);
    t.Pump();
    return window;
}

void Close(FrameTestApp& t, const ConfigWindow& window) {
    window.doc->Modify(false);
    t.Docs().CloseDocument(window.doc, true);
    t.Pump();
}

}  // namespace

// Print is the standard print command: its dialog comes at once, prints the
// whole document unless the user picks Selection, which prints the
// selected directory alone.
TEST(ConfigPrint, PrintIsTheWholeDocumentUnlessTheUserPicksSelection) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ConfigWindow window = OpenWithSelected(t, "600 - Alarms");
    ASSERT_NE(window.view, nullptr);

    const std::string whole = t.root + "/whole.pdf";
    Offered offered = PrintThroughTheDialog([&] { t.Frame().DispatchCommand(ID_FILE_PRINT); }, false);
    EXPECT_TRUE(offered.boxesBefore.empty()) << offered.boxesBefore.front();
    ASSERT_TRUE(offered.shown);
    EXPECT_TRUE(offered.allPages);
    EXPECT_TRUE(offered.selection);
    ASSERT_TRUE(KeepPrintedFile(t, whole));

    const std::string selected = t.root + "/selected.pdf";
    offered = PrintThroughTheDialog([&] { t.Frame().DispatchCommand(ID_FILE_PRINT); }, true);
    ASSERT_TRUE(offered.shown);
    ASSERT_TRUE(KeepPrintedFile(t, selected));
    const int wholePages = PdfPages(FileText(whole));
    const int selectedPages = PdfPages(FileText(selected));
    EXPECT_GE(selectedPages, 1);
    EXPECT_GT(wholePages, selectedPages * 5) << wholePages << " pages against " << selectedPages;
    EXPECT_TRUE(t.messages.Texts().empty()) << t.messages.Texts().front();

    Close(t, window);
}

// Quick Print prints on the default printer without a dialog; with none
// (here only the toolkit's file printer, which is no default) it says so
// at once instead of waiting on the printing systems without end.
TEST(ConfigPrint, QuickPrintWithoutADefaultPrinterSaysSo) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ConfigWindow window = OpenWithSelected(t, "600 - Alarms");
    ASSERT_NE(window.view, nullptr);
    const auto start = std::chrono::steady_clock::now();
    t.Frame().DispatchCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(t.messages.Texts(),
              std::vector<std::string>{"No default printer is available. Quick Print prints on the default printer: set "
                                       "one up, or use Print to choose where to print."});
    EXPECT_FALSE(std::filesystem::exists(t.root + "/work/output.pdf"));
    Close(t, window);
}

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// A printout shows the program codes the list shows beside each parameter.
TEST(ConfigPrint, PrintoutsShowTheCodesTheListShows) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ConfigWindow window = OpenWithSelected(t, "100 - System Setup");
    CParamListView* view = window.view;
    ASSERT_NE(view, nullptr);

    // What the printout puts on paper: each printed line's texts.
    std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
    auto* lines = dynamic_cast<CLinePrintout*>(printout.get());
    ASSERT_NE(lines, nullptr);
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    lines->Layout(dc);
    std::map<std::pair<int, int>, std::set<std::string>> printed;
    for (const auto& l : lines->Lines()) printed[{l.page, l.y}].insert(Trimmed(l.text));
    auto printedTogether = [&](const std::string& code, const std::string& description) {
        for (const auto& [at, texts] : printed)
            if (texts.count(code) && texts.count(description)) return true;
        return false;
    };

    for (const char* directory : {"100 - System Setup", "200 - Units and Ticketing"}) {
        SCOPED_TRACE(directory);
        const wxTreeItemId item = view->TreeView()->FindItem(directory);
        ASSERT_TRUE(item.IsOk());
        view->TreeView()->SelectItem(item);
        t.Pump();
        wxListCtrl* list = view->List();
        ASSERT_GT(list->GetItemCount(), 0);
        int codes = 0;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const std::string code = list->GetItemText(row, 0).utf8_string();
            const std::string description = list->GetItemText(row, CParamListView::kColumnDescription).utf8_string();
            if (code.empty()) continue;
            ++codes;
            EXPECT_TRUE(printedTogether(code, Trimmed(description.substr(0, 40)))) << code << " " << description;
        }
        EXPECT_GT(codes, 5);
    }
    Close(t, window);
}
