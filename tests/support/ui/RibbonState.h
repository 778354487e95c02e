#pragma once
// What the main window's ribbon draws for a command, read as a user reads it:
// the command's page is brought forward (as a click on its tab does), the
// ribbon runs its own update pass, and the button bar tells how it draws
// the button.
#include <optional>

namespace ferrolyn {
class CMainFrame;
}

// Whether the button of `id` on ribbon page `page` is drawn enabled; nullopt
// when that page has no such button.
std::optional<bool> RibbonDrawsEnabled(ferrolyn::CMainFrame& frame, int page, int id);

// Whether the user sees the command enabled: its ribbon button (File and
// Home first), else its entry in a ribbon button's list (File New's). A
// command shown nowhere fails the test.
bool ShownEnabled(ferrolyn::CMainFrame& frame, int id);
