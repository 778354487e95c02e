#pragma once
// Push Selected and Pull Selected from a configuration window's tree: the
// selection the window captured, and the document's link as the transfer
// host.
class wxDocument;

namespace ferrolyn {

struct SelectionContext;

void PushTreeSelection(wxDocument* doc, const SelectionContext& selection);
void PullTreeSelection(wxDocument* doc, const SelectionContext& selection);

}  // namespace ferrolyn
