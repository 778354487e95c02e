/*
 * Supplies the base document's text helpers and gathers, for the main frame, one link record per
 * open configuration document.
 */
#include "base/ui/CConfigDocBase.h"

#include "platform/ui/WxText.h"
#include "base/LinkState.h"

namespace ferrolyn {

wxIMPLEMENT_ABSTRACT_CLASS(CConfigDocBase, wxDocument);

// Derived from the overridable GetLinkState, so a derived document changes both by overriding that
// one method.
std::string CConfigDocBase::GetLinkStateText() const { return LinkStateText(GetLinkState()); }

std::string CConfigDocBase::GetTitleText() const { return ToUtf8(GetUserReadableName()); }


std::vector<ConfigDocumentLink> ConfigDocumentLinks(const wxDocManager* manager, const wxDocTemplate* configurations,
                                                    std::vector<CConfigDocBase*>* documents) {
    std::vector<ConfigDocumentLink> links;
    // A null manager or template gives an empty list.
    if (!manager || !configurations) return links;
    for (wxDocument* d : manager->GetDocumentsVector()) {
        // Only documents made from the configurations template that are also CConfigDocBase count;
        // documents, when given, is appended to in the same order as the links.
        if (d->GetDocumentTemplate() != configurations) continue;
        auto* doc = dynamic_cast<CConfigDocBase*>(d);
        if (!doc) continue;
        if (documents) documents->push_back(doc);
        ConfigDocumentLink link;
        link.title = doc->GetTitleText();
        link.online = doc->IsOnline();
        link.portIndex = doc->PortIndex();
        link.address = doc->GetComAddress();
        link.ipAddressText = doc->GetIPAddressText();
        links.push_back(std::move(link));
    }
    return links;
}

}  // namespace ferrolyn
