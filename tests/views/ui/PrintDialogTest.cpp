// The toolkit's print dialog as the program shows it: no Preview button,
// which would only try to start an outside previewer.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "FrameTestApp.h"
#include "views/ui/PrintDialogs.h"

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
