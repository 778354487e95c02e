#include "online/ui/CEmulatorView.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CEmulatorView, wxView);

}  // namespace ferrolyn
