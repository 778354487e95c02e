#pragma once
// Pictures from the desktop's icon theme: the ribbon's commands, the tree's
// kinds of directory, and the program's own icon. A theme that lacks an
// icon gets a lettered tile, so every button still shows something.
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/iconbndl.h>

#include <cstddef>

namespace ferrolyn {

// The theme's icon of a freedesktop name at size x size pixels; a
// monochrome ("symbolic") icon is drawn in tint when tint is valid.
// Invalid when the theme has no such icon.
wxBitmap ThemeBitmap(const char* name, int size, const wxColour& tint = wxNullColour);

// A rounded tile with the label's first letter: the last resort.
wxBitmap LetterTile(const wxString& label, int size);

// The picture of a ribbon command: its theme icon, else a lettered tile.
wxBitmap CommandBitmap(int commandId, const wxString& label, int size, const wxColour& tint = wxNullColour);

// True when every opaque pixel is a shade of grey: a symbolic icon that
// follows the text colour.
bool IsMonochrome(const wxImage& image);

// The program's icon at the sizes built from its drawing, and one size of it.
wxIconBundle ProgramIcons();
wxBitmap ProgramBitmap(int size);

// The PNG pictures of the program's icon, compiled in at build time.
struct ProgramIconPng {
    int size;
    const unsigned char* data;
    size_t length;
};
extern const ProgramIconPng kProgramIconPngs[];
extern const int kProgramIconPngCount;

}  // namespace ferrolyn
