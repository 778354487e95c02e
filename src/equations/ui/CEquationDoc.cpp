#include "equations/ui/CEquationDoc.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEquationDoc, wxDocument);

}  // namespace ferrolyn
