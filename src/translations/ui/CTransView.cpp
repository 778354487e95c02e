#include "translations/ui/CTransView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTransView, wxView);

}  // namespace ferrolyn
