#pragma once
// The desktop's print dialog offers a Preview button that runs an outside
// previewer, which is often missing, so the button would do nothing; the
// program keeps print preview off. Called before a print dialog is shown:
// from then on every print dialog of the program is shown without it.
namespace ferrolyn {

void OfferNoPrintPreview();

}  // namespace ferrolyn
