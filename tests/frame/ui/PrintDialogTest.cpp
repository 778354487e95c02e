// The toolkit's print dialog as the program shows it: no Preview button,
// which would only try to start an outside previewer, and for a whole
// document no page range.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <wx/print.h>
#include <wx/timer.h>

#include <functional>
#include <optional>
#include <string>

#include "FrameTestApp.h"
#include "PrintDialogWatch.h"
#include "resources/CommandIds.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/PrintDialogs.h"

using namespace ferrolyn;

namespace {

// Shows a print dialog with the capabilities the toolkit's print operation
// gives it, and tells whether its Preview button is there to press.
bool ShownDialogOffersPreview() {
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
    gtk_print_unix_dialog_set_manual_capabilities(
        GTK_PRINT_UNIX_DIALOG(dialog),
        static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                          GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                          GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_PREVIEW));
    gtk_widget_show(dialog);
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
    GtkWidget* preview = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY);
    const bool offered = preview && gtk_widget_get_visible(preview);
    gtk_widget_destroy(dialog);
    return offered;
}

// Its page numbers ask for page 1 alone, which the toolkit's dialog would
// open on as a page range.
class OnePage : public wxPrintout {
public:
    bool HasPage(int page) override { return page == 1; }
    bool OnPrintPage(int) override { return true; }
};

}  // namespace

TEST(PrintDialog, OffersNoPreviewOnceTheRuleIsInstalled) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // The toolkit's own dialog has the button: the check can fail.
    ASSERT_TRUE(ShownDialogOffersPreview());
    OfferNoPrintPreview();
    EXPECT_FALSE(ShownDialogOffersPreview());
    OfferNoPrintPreview();  // once is enough; twice changes nothing
    EXPECT_FALSE(ShownDialogOffersPreview());
}

TEST(PrintDialog, TheProgramInstallsTheRuleAtStartUp) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(ShownDialogOffersPreview());
}

namespace {

// Whether the print dialog that comes up offers "Pages:"; the dialog is then
// cancelled. Nullopt when none came up.
std::optional<bool> PagesOffered(const std::function<void()>& print) {
    std::optional<bool> offered;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* tops = gtk_window_list_toplevels();
        for (GList* w = tops; w; w = w->next) {
            if (!GTK_IS_PRINT_UNIX_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data))) continue;
            GtkWidget* pages = test::NamedWidget(GTK_WIDGET(w->data), "page_range_radio");
            offered = pages && gtk_widget_is_sensitive(pages);
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(tops);
        if (offered) look.Stop();
    });
    look.Start(100);
    print();
    look.Stop();
    return offered;
}

class BlankPrintout : public wxPrintout {
public:
    bool OnPrintPage(int) override { return true; }
};

}  // namespace

// An equation set prints whole: its print dialog offers no page range,
// which would print nothing. Other prints keep it.
TEST(PrintDialog, AnEquationSetsPrintOffersNoPageRange) {
    FrameTestApp t;
    ASSERT_TRUE(StartOffline(t));
    ASSERT_TRUE(t.Frame().DispatchCommand(ID_NEW_EQUATIONSET));
    t.Pump();
    EXPECT_EQ(PagesOffered([&] { t.Frame().DispatchCommand(ID_FILE_PRINT); }), false);
    BlankPrintout any;
    EXPECT_EQ(PagesOffered([&] {
                  wxPrinter printer;
                  printer.Print(&t.Frame(), &any, true);
              }),
              true);
}

// A whole document is printed: the dialog offers no page range, and
// Selection only where asked for (it prints everything too).
TEST(PrintDialog, WholeDocumentsOfferNoPageRange) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    for (bool selection : {false, true}) {
        OnePage printout;
        const test::RangeShown shown = test::ShownRanges(
            [&] { EXPECT_FALSE(PrintWithoutPageRange(nullptr, printout, true, selection)); });
        ASSERT_TRUE(shown.shown);
        EXPECT_TRUE(shown.allPages) << selection;
        EXPECT_FALSE(shown.pageRange) << selection;
        EXPECT_EQ(shown.selection, selection);
    }
}
