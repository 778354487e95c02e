#include "reports/ui/CReport.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CReport, wxDocument);

}  // namespace ferrolyn
