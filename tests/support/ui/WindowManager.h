#pragma once
// A window manager on the test display, as a user has one: it decorates,
// raises and focuses the windows a click lands on, and keeps a dialog over
// the window it belongs to. The one already running is used; otherwise the
// test starts one for its own run (its tests run alone on the display) and
// ends it afterwards.
#include <sys/types.h>

#include <string>
#include <vector>

class wxWindow;

class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a window manager runs on the display; why not when it does not.
    bool Running() const { return running_; }
    const std::string& Problem() const { return problem_; }

    // The program's windows among those the manager stacks, bottom first
    // (a window the manager does not list is left out).
    static std::vector<wxWindow*> Stacking();
    // The topmost shown window of the program as the manager stacks them.
    static wxWindow* Topmost();
    // The window the manager has made the active one, or null.
    static wxWindow* Active();

    // The same by X window ids, for windows the framework does not list (a
    // message box runs as the toolkit's own dialog).
    static std::vector<unsigned long> StackingIds();
    static unsigned long ActiveId();
    // The X window of a toolkit window, and the window it is transient for.
    static unsigned long XidOf(void* gtkWidget);
    static unsigned long TransientFor(unsigned long xid);
    // A click through the display server that leaves the program's event
    // loop alone: until the test pumps it, the program cannot answer what
    // the window manager did with the click.
    // clicks > 1: a double click (or more), as quick as a user's.
    static void ClickUnpumped(int x, int y, int clicks = 1);

private:
    pid_t started_ = -1;
    bool running_ = false;
    std::string problem_;
};
