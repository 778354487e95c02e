/*
 * Finds an EWMH window manager on the X display, or starts openbox when none runs, and reads its
 * root-window properties. Those properties give the stacking order, the active window and the
 * transient-for hint, mapped back to the program's shown wx top-level windows where possible. All
 * X calls go through one Xlib connection of this file's own, apart from GTK's. Each property read
 * swaps in an error handler that drops X errors, so a window that vanished gives an empty result
 * instead of ending the program. The destructor stops only a manager this object spawned.
 */
#include "WindowManager.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

// After wx: X11's headers define None, Status and the like as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp so openbox gets the test's environment, DISPLAY included.
extern char** environ;

namespace {

// A connection of its own: the manager may be looked for before the
// toolkit has opened the display.
Display* XDisplay() {
    // Opened on first use and never closed; a null result (no X display) is kept for every later
    // call.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The window ids a window's property holds (format 32), empty when it is
// unset or the window is gone.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::vector<Window> WindowProperty(Window window, const char* property) {
    std::vector<Window> out;
    Display* d = XDisplay();
    if (!d) return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, property, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    const int status = XGetWindowProperty(d, window, name, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data);
    // The sync makes any error from this request arrive while IgnoreErrors is installed; restoring
    // the old handler first would hand it that error.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (status == Success && data) {
        // Any other type or format leaves the result empty, but the data is still freed.
        if (type == XA_WINDOW && format == 32) {
            // Xlib hands back format-32 items as unsigned long, whatever the size of long.
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            out.assign(ids, ids + count);
        }
        XFree(data);
    }
    return out;
}

std::vector<Window> RootWindows(const char* property) {
    Display* d = XDisplay();
    return d ? WindowProperty(DefaultRootWindow(d), property) : std::vector<Window>{};
}

// A manager that has ended may leave its mark on the root window behind:
// the window it names must still be there and name itself.
bool ManagerRuns() {
    const std::vector<Window> check = RootWindows("_NET_SUPPORTING_WM_CHECK");
    if (check.empty()) return false;
    // For example, if the root names window W, W's own property must name W again; a leftover mark
    // fails this.
    const std::vector<Window> self = WindowProperty(check.front(), "_NET_SUPPORTING_WM_CHECK");
    return !self.empty() && self.front() == check.front();
}

Window XidOfWidget(GtkWidget* widget) {
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? GDK_WINDOW_XID(gdk) : None;
}

Window XidOf(wxWindow* w) { return XidOfWidget(static_cast<GtkWidget*>(w->GetHandle())); }

wxWindow* ProgramWindow(Window id) {
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && XidOf(w) == id) return w;
    return nullptr;
}

void Settle(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        // The constructor may run before an application exists, so the pump is skipped then.
        if (wxTheApp) wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

}  // namespace

WindowManager::WindowManager() {
    if (!XDisplay()) {
        problem_ = "the display is not an X display";
        return;
    }
    if (ManagerRuns()) {
        running_ = true;
        return;
    }
    char program[] = "openbox";
    char* argv[] = {program, nullptr};
    // Its own complaints (a menu file it lacks) are not the test's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&started_, program, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        // Reset to -1 so the destructor does nothing for a failed spawn.
        started_ = -1;
        problem_ = "no window manager runs on the display and openbox cannot be started (scripts/test installs it)";
        return;
    }
    // 500 rounds of about 10 ms give the five seconds named in the message.
    for (int i = 0; i < 500 && !ManagerRuns(); ++i) Settle(10);
    running_ = ManagerRuns();
    if (!running_) problem_ = "openbox did not take the display within five seconds";
    // The manager takes the windows already mapped as its own.
    Settle(300);
}

WindowManager::~WindowManager() {
    // Also covers a manager that was already running: started_ stays -1 then.
    if (started_ <= 0) return;
    kill(started_, SIGTERM);
    int status = 0;
    // Up to 200 × 10 ms, about two seconds, for a clean exit; WNOHANG returns 0 while the child
    // still runs.
    for (int i = 0; i < 200 && waitpid(started_, &status, WNOHANG) == 0; ++i) wxMilliSleep(10);
    // If the loop already reaped the child, waitpid fails instead of returning 0, so SIGKILL is
    // not sent.
    if (waitpid(started_, &status, WNOHANG) == 0) {
        kill(started_, SIGKILL);
        waitpid(started_, &status, 0);
    }
}

std::vector<wxWindow*> WindowManager::Stacking() {
    std::vector<wxWindow*> out;
    for (Window id : RootWindows("_NET_CLIENT_LIST_STACKING"))
        if (wxWindow* w = ProgramWindow(id)) out.push_back(w);
    return out;
}

wxWindow* WindowManager::Topmost() {
    const std::vector<wxWindow*> stack = Stacking();
    // The last entry is the topmost, since the list runs bottom first.
    return stack.empty() ? nullptr : stack.back();
}

wxWindow* WindowManager::Active() {
    const std::vector<Window> active = RootWindows("_NET_ACTIVE_WINDOW");
    // An active window of another client gives null.
    return active.empty() ? nullptr : ProgramWindow(active.front());
}

std::vector<unsigned long> WindowManager::StackingIds() {
    std::vector<unsigned long> out;
    for (Window id : RootWindows("_NET_CLIENT_LIST_STACKING")) out.push_back(id);
    return out;
}

unsigned long WindowManager::ActiveId() {
    const std::vector<Window> active = RootWindows("_NET_ACTIVE_WINDOW");
    return active.empty() ? None : active.front();
}

unsigned long WindowManager::XidOf(void* gtkWidget) { return XidOfWidget(static_cast<GtkWidget*>(gtkWidget)); }

unsigned long WindowManager::TransientFor(unsigned long xid) {
    Display* d = XDisplay();
    Window parent = None;
    // A zero id returns None without touching the server.
    if (!d || !xid) return None;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    // A zero return means no hint or no window; parent is reset in that case.
    if (!XGetTransientForHint(d, xid, &parent)) parent = None;
    XSync(d, False);
    XSetErrorHandler(previous);
    return parent;
}

void WindowManager::ClickUnpumped(int x, int y, int clicks) {
    Display* d = XDisplay();
    if (!d) return;
    // Screen -1 means the current screen. The event loop is not pumped here, so the program cannot
    // react between steps.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    wxMilliSleep(50);
    for (int i = 0; i < clicks; ++i) {
        if (i > 0) wxMilliSleep(60);
        // Button 1, pressed for 30 ms; presses after the first follow 60 ms later, so several
        // clicks count as one double click.
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        wxMilliSleep(30);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
}
