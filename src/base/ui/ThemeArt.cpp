/*
 * Finds pictures for commands and for the program. A theme icon is looked up by name at an exact
 * size and retried with a "-symbolic" suffix. It is recoloured when it is drawn in one ink, and a
 * drawn letter tile stands in when the theme has nothing. The program's icon comes from
 * compiled-in PNGs, which are decoded on demand; the PNG handler is registered the first time one
 * is needed.
 */
#include "base/ui/ThemeArt.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "resources/Commands.h"

namespace ferrolyn {

namespace {

// Replaces every pixel's colour with the tint but keeps alpha, so coverage still shapes the icon;
// a bitmap of mixed colours comes back unchanged. Alpha is added before the test because
// IsMonochrome counts no pixel of an image without alpha.
wxBitmap Tinted(const wxBitmap& bitmap, const wxColour& tint) {
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha()) image.InitAlpha();
    if (!IsMonochrome(image)) return bitmap;
    const int n = image.GetWidth() * image.GetHeight();
    unsigned char* rgb = image.GetData();
    for (int i = 0; i < n; ++i) {
        rgb[3 * i] = tint.Red();
        rgb[3 * i + 1] = tint.Green();
        rgb[3 * i + 2] = tint.Blue();
    }
    return wxBitmap(image);
}

wxImage DecodePng(const ProgramIconPng& png) {
    // Adding the handler only when none is found keeps later calls from registering a second PNG
    // handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(png.data, png.length);
    return wxImage(in, wxBITMAP_TYPE_PNG);
}

wxBitmap Lookup(const wxString& name, int size) {
    // A missing icon is a normal answer here, not a message for the user.
    wxLogNull quiet;
    wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_OTHER, wxSize(size, size));
    // The theme may answer with a nearby size, so the result is rescaled and every caller gets
    // exactly size by size.
    if (bitmap.IsOk() && (bitmap.GetWidth() != size || bitmap.GetHeight() != size)) {
        wxImage image = bitmap.ConvertToImage();
        image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
        bitmap = wxBitmap(image);
    }
    return bitmap;
}

}  // namespace

bool IsMonochrome(const wxImage& image) {
    if (!image.IsOk()) return false;
    // One ink in varying coverage: every visible pixel has nearly the same
    // colour. A grey picture with light and dark parts is not one.
    const int n = image.GetWidth() * image.GetHeight();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    bool any = false;
    for (int i = 0; i < n; ++i) {
        // Pixels with alpha below 64 count as background; an image with no alpha channel counts
        // none, so it is never monochrome.
        if (!alpha || alpha[i] < 64) continue;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], static_cast<int>(rgb[3 * i + c]));
            high[c] = std::max(high[c], static_cast<int>(rgb[3 * i + c]));
        }
        any = true;
    }
    if (!any) return false;
    // Each channel may spread at most 48 over the visible pixels, and the darkest values must lie
    // within 16 of each other. Low (30,32,35) with high (70,70,70) passes; a red ink with low
    // (200,20,20) fails.
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > 48) return false;
    return std::abs(low[0] - low[1]) <= 16 && std::abs(low[1] - low[2]) <= 16;
}

wxBitmap ThemeBitmap(const char* name, int size, const wxColour& tint) {
    // A null or empty name gives an invalid bitmap, which CommandBitmap replaces with a letter
    // tile.
    if (!name || !*name) return wxNullBitmap;
    wxBitmap bitmap = Lookup(name, size);
    // Newer themes draw many actions only in their symbolic form.
    if (!bitmap.IsOk()) bitmap = Lookup(wxString(name) + "-symbolic", size);
    if (bitmap.IsOk() && tint.IsOk()) bitmap = Tinted(bitmap, tint);
    return bitmap;
}

wxBitmap LetterTile(const wxString& label, int size) {
    wxImage img(size, size);
    img.InitAlpha();
    // Every pixel starts fully transparent before the rounded tile is drawn.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.SetAlpha(x, y, 0);
    wxBitmap bmp(img);
    wxMemoryDC dc(bmp);
    dc.SetPen(wxPen(wxColour(0x2B, 0x57, 0x9A)));
    dc.SetBrush(wxBrush(wxColour(0x4F, 0x81, 0xBD)));
    dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6.0);
    dc.SetTextForeground(*wxWHITE);
    // Tiles wider than 20 pixels get a 13-point letter, smaller ones a 7-point letter.
    dc.SetFont(wxFontInfo(size > 20 ? 13 : 7).Bold());
    const wxString letter = label.empty() ? wxString("?") : wxString(label[0]).Upper();
    dc.DrawLabel(letter, wxRect(0, 0, size, size), wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

wxBitmap CommandBitmap(int commandId, const wxString& label, int size, const wxColour& tint) {
    const Command* command = FindCommand(commandId);
    wxBitmap bitmap = ThemeBitmap(command ? command->icon : nullptr, size, tint);
    return bitmap.IsOk() ? bitmap : LetterTile(label, size);
}

wxBitmap ProgramBitmap(int size) {
    // The nearest drawn size, scaled when none matches.
    const ProgramIconPng* best = nullptr;
    // Picks the smallest drawing at least size wide, else the largest smaller one. With drawings
    // of 16, 32 and 48 and size 24, 32 wins; with size 64, 48 wins and is scaled up.
    for (int i = 0; i < kProgramIconPngCount; ++i) {
        const ProgramIconPng& png = kProgramIconPngs[i];
        if (!best) {
            best = &png;
            continue;
        }
        const bool fits = png.size >= size;
        const bool bestFits = best->size >= size;
        if (fits != bestFits ? fits : (fits ? png.size < best->size : png.size > best->size)) best = &png;
    }
    if (!best) return wxNullBitmap;
    wxImage image = DecodePng(*best);
    if (!image.IsOk()) return wxNullBitmap;
    // Only the width is compared, so a drawing whose width equals size is used as decoded.
    if (image.GetWidth() != size) image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

wxIconBundle ProgramIcons() {
    wxIconBundle bundle;
    // Each drawing that decodes becomes one icon; one that fails is skipped, so the bundle may
    // hold fewer sizes or none.
    for (int i = 0; i < kProgramIconPngCount; ++i) {
        const wxImage image = DecodePng(kProgramIconPngs[i]);
        if (!image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    return bundle;
}

}  // namespace ferrolyn
