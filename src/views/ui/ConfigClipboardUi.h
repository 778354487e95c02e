#pragma once
// The window side of copy and paste of configuration data: the private
// clipboard format "FerrolynConfigData" through wxClipboard, the source of
// the last copy, and a cached "the clipboard holds our format" flag for the
// update handlers (on GTK asking the clipboard is a round trip to the X
// server, too slow for every idle update).
#include <cstdint>
#include <vector>

#include "views/ConfigClipboard.h"
#include "views/TreeBranch.h"

class wxDocument;

namespace ferrolyn {

// ConfigClipboardFormat() (views/ui/CDirectoryView.h) names the format.

// Replaces the clipboard's contents with one block; false when the
// clipboard could not be opened.
bool PutConfigData(const std::vector<uint8_t>& block);
// The block on the clipboard; empty when there is none.
std::vector<uint8_t> GetConfigData();

// The cached flag, and a request to refresh it that answers later.
bool ClipboardHasConfigData();
void RequestClipboardCheck();
// For tests: asks the clipboard now and stores the answer.
bool CheckClipboardNow();

// Where the last copy of this program came from.
ConfigClipSource& LastConfigClipSource();

// The tree's commands on the branch selected in a configuration document's
// tree (Copy on its node, then the node's state; Paste asks the clipboard).
bool CanPasteOnTreeSelection(const CDirBase* node);
void CopyTreeSelection(wxDocument* doc, const TreeBranch& branch);
void PasteOnTreeSelection(wxDocument* doc, const TreeBranch& branch);

}  // namespace ferrolyn
