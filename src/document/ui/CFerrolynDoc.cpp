#include "document/ui/CFerrolynDoc.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CFerrolynDoc, CConfigDocument);

}  // namespace ferrolyn
