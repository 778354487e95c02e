#include "base/ui/CConfigDocBase.h"

#include "platform/ui/WxText.h"
#include "base/LinkState.h"

namespace ferrolyn {

wxIMPLEMENT_ABSTRACT_CLASS(CConfigDocBase, wxDocument);

std::string CConfigDocBase::GetLinkStateText() const { return LinkStateText(GetLinkState()); }

std::string CConfigDocBase::GetTitleText() const { return ToUtf8(GetUserReadableName()); }

}  // namespace ferrolyn
