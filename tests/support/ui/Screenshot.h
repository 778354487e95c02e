#pragma once
// Pictures of windows for a reviewer to look at, saved as
// build/screenshots/<name>.png: the window, shown and drawn as on the screen.
// A picture that comes out blank (one colour nearly everywhere) fails the
// test: nobody would have seen that window.
#include <string>

class wxWindow;

// height > 0 keeps only the window's top rows (the ribbon, say).
void SaveScreenshot(wxWindow& window, const std::string& name, int height = 0);

// The whole screen as it is now, with every window on it: for pictures of
// how windows lie over each other. Only for tests that run alone on the
// display. settle: let the windows draw first (not from inside a toolkit
// callback).
void SaveScreen(const std::string& name, bool settle = true);
