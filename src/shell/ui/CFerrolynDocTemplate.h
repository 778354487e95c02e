#pragma once
// A document template described by its document string in the string table
// (window title, document name, new-file name, filter name, extensions, file
// type id and name, separated by "\n"). Extensions match without regard to
// case, so "x.tw4" opens like "x.TW4".
#include <wx/docview.h>

#include <string>
#include <vector>

namespace ferrolyn {

class CFerrolynDocTemplate : public wxDocTemplate {
public:
    // resourceId: the template's id (resources/CommandIds.h); a template
    // without a document string is not offered to the user.
    CFerrolynDocTemplate(wxDocManager* manager, int resourceId, wxClassInfo* docClassInfo, wxClassInfo* viewClassInfo);

    int ResourceId() const { return resourceId_; }
    // The framework's New creates documents only of a template with a
    // new-file name.
    const std::string& NewFileName() const { return newFileName_; }
    // Extensions without the dot, as the document string lists them.
    const std::vector<std::string>& Extensions() const { return extensions_; }

    bool FileMatchesTemplate(const wxString& path) override;
    // The title of the next new document: the document name with a count
    // of this template's new documents ("TW4ConfigFile1"); empty for a
    // template without a document string.
    wxString NextNewDocumentName();

    // Splits a document string into its seven fields.
    static std::vector<std::string> SplitDocString(const std::string& text);

private:
    int resourceId_;
    std::string newFileName_;
    std::vector<std::string> extensions_;
    bool named_ = false;
    int newDocuments_ = 0;
};

}  // namespace ferrolyn
