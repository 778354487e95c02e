#pragma once
// The configuration document. For now it holds no data and no link: it
// opens as an empty document and does not save.
#include "shell/ui/CConfigDocument.h"

namespace ferrolyn {

class CFerrolynDoc : public CConfigDocument {
public:
    CFerrolynDoc() = default;

protected:
    bool DoOpenDocument(const wxString&) override { return true; }
    // Refuses rather than overwrite the file with nothing.
    bool DoSaveDocument(const wxString&) override { return false; }

private:
    wxDECLARE_DYNAMIC_CLASS(CFerrolynDoc);
};

}  // namespace ferrolyn
