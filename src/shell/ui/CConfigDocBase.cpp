/*
 * Turns the document's numeric link state into display text and its user-readable name into a
 * UTF-8 title string.
 */
#include "shell/ui/CConfigDocBase.h"

#include "platform/ui/WxText.h"

namespace ferrolyn {

wxIMPLEMENT_ABSTRACT_CLASS(CConfigDocBase, wxDocument);

std::string CConfigDocBase::GetLinkStateText() const {
    static const char* const names[] = {" ??? ", "Offline", "Read Only", "Limited Access", "ONLINE"};
    int s = GetLinkState();
    // Any state outside 0 to 4 gives an empty string.
    return s >= 0 && s <= 4 ? names[s] : std::string();
}

std::string CConfigDocBase::GetTitleText() const { return ToUtf8(GetUserReadableName()); }

}  // namespace ferrolyn
