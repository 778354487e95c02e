/*
 * Turns the document's numeric link state into display text and its user-readable name into a
 * UTF-8 title.
 */
#include "shell/ui/CConfigDocument.h"

namespace ferrolyn {

wxIMPLEMENT_ABSTRACT_CLASS(CConfigDocument, wxDocument);

std::string CConfigDocument::GetLinkStateText() const {
    static const char* const names[] = {" ??? ", "Offline", "Read Only", "Limited Access", "ONLINE"};
    int s = GetLinkState();
    // Any state outside 0 to 4 gives an empty string.
    return s >= 0 && s <= 4 ? names[s] : std::string();
}

std::string CConfigDocument::GetTitleText() const { return GetUserReadableName().ToStdString(wxConvUTF8); }

}  // namespace ferrolyn
