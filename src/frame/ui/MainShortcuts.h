#pragma once
// The main window's keyboard shortcuts: one table, which the window's
// accelerators and a ribbon popup (a window of its own that holds every key
// while it is open) both follow.
#include <wx/accel.h>
#include <wx/event.h>

namespace ferrolyn {

// The accelerators of every shortcut.
wxAcceleratorTable MainShortcutTable();

// The command of the shortcut a key press is, or 0.
int ShortcutCommand(const wxKeyEvent& key);

}  // namespace ferrolyn
