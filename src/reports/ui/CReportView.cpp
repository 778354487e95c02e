#include "reports/ui/CReportView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CReportView, wxView);

}  // namespace ferrolyn
