#pragma once
// What the tree of a configuration window selects: a directory, one of its
// subdirectories (none: the directory itself) and the row. The child frame
// keeps one for both panes; the list, the printout and the selection's push
// and pull read it. The pointers lead into the document's parameter tree and
// are never owned, so their names are enough here.
namespace ferrolyn {

class CDirectory;
class CSubdirectory;

struct TreeSelection {
    CDirectory* directory = nullptr;
    CSubdirectory* subdirectory = nullptr;
    int row = 0;
};

}  // namespace ferrolyn
