#include "equations/ui/CEquationView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEquationView, wxView);

}  // namespace ferrolyn
