#pragma once
// Connects the list view's edit to the document's online write: an edit on
// a live link goes to the controller through the document's transfer host.
namespace ferrolyn {

void InstallOnlineEditWriter();

}  // namespace ferrolyn
