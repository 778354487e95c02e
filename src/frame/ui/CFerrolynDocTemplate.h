#pragma once
// A document template described by its document string in the string table
// (window title, document name, new-file name, filter name, extensions, file
// type id and name, separated by "\n"). Extensions match without regard to
// case, so "x.tw4" opens like "x.TW4".
#include <wx/docview.h>

#include <string>
#include <vector>

namespace ferrolyn {

class AppContext;
class CMainFrame;

class CFerrolynDocTemplate : public wxDocTemplate {
public:
    // resourceId: the template's id (resources/CommandIds.h); a template
    // without a document string is not offered to the user. The documents
    // and views it makes work in `frame` with its application context.
    CFerrolynDocTemplate(wxDocManager* manager, CMainFrame& frame, int resourceId, wxClassInfo* docClassInfo,
                         wxClassInfo* viewClassInfo);

    CMainFrame& Frame() const { return frame_; }
    AppContext& Context() const;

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

private:
    CMainFrame& frame_;
    int resourceId_;
    std::string newFileName_;
    std::vector<std::string> extensions_;
    bool named_ = false;
    int newDocuments_ = 0;
};

// The main frame and the application context of a document (or a view's
// document), found through the template that made it; null for one that no
// template of this program made.
CMainFrame* FrameOf(const wxDocument* document);
AppContext* ContextOf(const wxDocument* document);
CMainFrame* FrameOf(const wxView* view);
AppContext* ContextOf(const wxView* view);

}  // namespace ferrolyn
