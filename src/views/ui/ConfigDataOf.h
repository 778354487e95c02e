#pragma once
// The configuration data behind a wx document, or null for any other
// document (the views then show nothing).
#include <wx/docview.h>

#include "document/ConfigDocument.h"

namespace ferrolyn {

inline ConfigDocument* ConfigDataOf(wxDocument* doc) { return dynamic_cast<ConfigDocument*>(doc); }

}  // namespace ferrolyn
