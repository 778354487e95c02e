#pragma once
// Push Selected and Pull Selected from a configuration window's tree: the
// selection its child frame stored, the tree's selected item, and the
// document's link as the transfer host.
namespace ferrolyn {

class CDirectoryView;
struct SelectionContext;

// The selection as the transfer reads it, copied now.
SelectionContext CaptureSelection(CDirectoryView& view);
void PushTreeSelection(CDirectoryView& view);
void PullTreeSelection(CDirectoryView& view);

}  // namespace ferrolyn
