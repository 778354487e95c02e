#pragma once
// Pictures of windows for a reviewer to look at, saved as
// build/screenshots/<name>.png: the window, shown and drawn as on the screen.
// A picture that comes out blank (one colour nearly everywhere) fails the
// test: nobody would have seen that window.
#include <string>

class wxWindow;

// height > 0 keeps only the window's top rows (the ribbon, say).
void SaveScreenshot(wxWindow& window, const std::string& name, int height = 0);
