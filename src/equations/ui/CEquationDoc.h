#pragma once
// Stands in for the document until its editor is built.
#include "shell/ui/CBasicView.h"

namespace ferrolyn {

class CEquationDoc : public CBasicDocument {
    wxDECLARE_DYNAMIC_CLASS(CEquationDoc);
};

}  // namespace ferrolyn
