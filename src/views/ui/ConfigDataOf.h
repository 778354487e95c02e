#pragma once
// The configuration data behind a wx document, or null for any other
// document (the views then show nothing).
#include <wx/docview.h>

#include "document/ConfigDocument.h"
#include "document/ui/DocumentLinkUi.h"

namespace ferrolyn {

inline ConfigDocument* ConfigDataOf(wxDocument* doc) {
    ConfigSession* session = SessionOf(doc);
    return session ? &session->Document() : nullptr;
}

}  // namespace ferrolyn
