#include "driverdb/ui/CDriverDBDoc.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDriverDBDoc, wxDocument);

}  // namespace ferrolyn
