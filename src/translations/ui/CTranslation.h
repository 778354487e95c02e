#pragma once
// Stands in for the document until its editor is built.
#include "shell/ui/CBasicView.h"

namespace ferrolyn {

class CTranslation : public CBasicDocument {
    wxDECLARE_DYNAMIC_CLASS(CTranslation);
};

}  // namespace ferrolyn
