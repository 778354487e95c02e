#pragma once
// The program's side of an auxiliary document's pull and push: the busy
// state, the main frame's choice of a configuration document and that
// document's session, for the display-free AuxTransfer.
#include "document/AuxTransfer.h"

class wxDocument;

namespace ferrolyn {

// The transfer of the auxiliary document as its main frame sees it now; the
// request goes to the runner of the document's application context.
AuxTransfer MakeAuxTransfer(const wxDocument* document);
// The update rule of the pull and push commands.
bool AuxTransferCommandEnabled(const wxDocument* document);

}  // namespace ferrolyn
