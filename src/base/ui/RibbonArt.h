#pragma once
// The ribbon in a look: an art provider with the look's colour scheme, whose
// texts read on its backgrounds and whose panels keep their labels whole.
class wxRibbonArtProvider;

namespace ferrolyn {

// Gives the ribbon's texts colours that read on the look's backgrounds.
void MakeLabelsReadable(wxRibbonArtProvider& art);

// A new art provider for a look (one of the ID_VIEW_APPLOOK_ commands); an
// unknown id gets the default scheme. The caller (the ribbon) owns it.
wxRibbonArtProvider* ArtForLook(int id);

}  // namespace ferrolyn
