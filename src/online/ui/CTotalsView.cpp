#include "online/ui/CTotalsView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTotalsView, wxView);

}  // namespace ferrolyn
