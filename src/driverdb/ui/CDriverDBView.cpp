#include "driverdb/ui/CDriverDBView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDriverDBView, wxView);

}  // namespace ferrolyn
