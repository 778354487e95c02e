#include "Screenshot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

namespace {

// Lets the toolkit draw: it paints on its frame clock, a few frames after
// a window is shown or raised.
void LetItDraw(wxWindow& window) {
    for (int i = 0; i < 12; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxMilliSleep(15);
    }
    window.Update();
}

// Blank: one colour covers nearly the whole picture (an undrawn window,
// or a bare background with a line across it).
bool Blank(const std::string& path) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) || !image.IsOk()) return true;
    const unsigned char* rgb = image.GetData();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    std::map<uint32_t, size_t> counts;
    size_t most = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t colour = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        most = std::max(most, ++counts[colour]);
    }
    return pixels == 0 || most * 100 >= pixels * 99;
}

}  // namespace

void SaveScreenshot(wxWindow& window, const std::string& name, int height) {
    const std::string dir = std::string(FERROLYN_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/" + name + ".png";
    window.Show();
    window.Raise();
    for (int i = 0; i < 100 && !window.IsShownOnScreen(); ++i) LetItDraw(window);
    LetItDraw(window);
    // The window draws itself into a picture of its own, as it draws on the
    // screen: other window tests share the display, and a window of theirs
    // over this one would be in a copy of the screen.
    GtkWidget* widget = static_cast<GtkWidget*>(window.GetHandle());
    const int width = widget ? gtk_widget_get_allocated_width(widget) : 0;
    const int full = widget ? gtk_widget_get_allocated_height(widget) : 0;
    const int rows = height > 0 ? std::min(height, full) : full;
    if (width <= 1 || rows <= 1) {
        ADD_FAILURE() << name << ": the window has no size on the screen";
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Judged in a file of its own, then put in place: a run of the same
    // test beside this one (another display, the same build) writes the same
    // name.
    const std::string own = out + "." + std::to_string(::getpid());
    const bool written = cairo_surface_write_to_png(surface, own.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    EXPECT_TRUE(written) << out;
    if (written && Blank(own)) ADD_FAILURE() << out << " came out blank";
    std::error_code error;
    std::filesystem::rename(own, out, error);
    if (error) std::filesystem::remove(own, error);
}

void SaveScreen(const std::string& name, bool settle) {
    const std::string dir = std::string(FERROLYN_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/" + name + ".png";
    for (int i = 0; settle && i < 6; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(15);
    }
    GdkWindow* root = gdk_get_default_root_window();
    const int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
    ASSERT_NE(shot, nullptr) << name << ": the screen could not be read";
    const bool written = gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    EXPECT_TRUE(written) << out;
}
