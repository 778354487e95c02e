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
// offers Selection as well, which prints the whole document too. False when
// the user cancelled or printing failed.
bool PrintWithoutPageRange(wxWindow* parent, wxPrintout& printout, bool prompt, bool offerSelection = false);

}  // namespace ferrolyn
