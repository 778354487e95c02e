#pragma once
// The desktop's print dialog offers a Preview button that runs an outside
// previewer, which is often missing, so the button would do nothing; the
// program keeps print preview off. Called before a print dialog is shown:
// from then on every print dialog of the program is shown without it.
class wxPrintout;
class wxWindow;

namespace ferrolyn {

void OfferNoPrintPreview();

// Prints a whole document: the print dialog (when prompt) offers neither a
// page range nor a selection, and no Preview. offerSelection: the dialog
// offers Selection as well, which prints the whole document too unless the
// printout asks PrintSelectionChosen. False when the user cancelled or
// printing failed; a failure is shown with its reason.
bool PrintWithoutPageRange(wxWindow* parent, wxPrintout& printout, bool prompt, bool offerSelection = false);
// While PrintWithoutPageRange prints with Selection offered: whether the
// user picked Selection in its dialog (a printout asks as it lays out its
// pages). False outside such a print, and for All Pages.
bool PrintSelectionChosen();

}  // namespace ferrolyn
