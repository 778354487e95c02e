#pragma once
// The program's side of an auxiliary document's pull and push: the busy
// state, the main frame's choice of a configuration document and that
// document's link, for the display-free AuxTransfer.
#include "document/AuxTransfer.h"

namespace ferrolyn {

// The transfer as the main frame sees it now; the request goes to runner.
AuxTransfer MakeAuxTransfer(ITransferRunner* runner);
// The update rule of the pull and push commands.
bool AuxTransferCommandEnabled();

}  // namespace ferrolyn
