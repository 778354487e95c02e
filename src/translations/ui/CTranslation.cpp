#include "translations/ui/CTranslation.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTranslation, wxDocument);

}  // namespace ferrolyn
