/*
 * Builds document templates from their document strings and ties each template to the main frame.
 * Describe turns a string's name, filter name and extensions into a description, file-dialog
 * filter, default extension and type name. The constructor copies these into the wxDocTemplate
 * fields after making the base with empty texts. The FrameOf and ContextOf helpers find the frame
 * and its context through the template that made a document or view.
 */
#include "frame/ui/CFerrolynDocTemplate.h"

#include <wx/filename.h>

#include "platform/ui/WxText.h"
#include "resources/DocumentString.h"
#include "frame/ui/CMainFrame.h"

namespace ferrolyn {

namespace {

struct TemplateText {
    wxString description, filter, ext, docType;
    std::string newFileName;
    std::vector<std::string> extensions;
    bool visible = false;
};

// With neither a document name nor extensions, the template stays invisible and is typed
// "Template" plus its id, e.g. 130 gives "Template130". Otherwise each extension loses its first
// character: ".tw4" becomes "tw4". The first extension becomes the default.
TemplateText Describe(int resourceId) {
    TemplateText t;
    const DocumentString d = DocumentStringOf(resourceId);
    if (d.documentName.empty() && d.extensions.empty()) {
        t.docType = wxString::Format("Template%d", resourceId);
        return t;
    }
    t.visible = true;
    t.docType = ToWx(d.documentName.empty() ? "Document" : d.documentName);
    t.newFileName = d.newFileName;
    t.description = ToWx(d.filterName);
    for (const std::string& e : d.extensions) t.extensions.push_back(e.substr(1));
    if (!t.extensions.empty()) t.ext = ToWx(t.extensions[0]);
    // Both spellings in the file dialog's pattern: its matching is exact.
    for (const auto& e : t.extensions) {
        wxString ext = ToWx(e);
        // For "tw4" the spellings give "*.tw4" and then "*.TW4"; the lower spelling is already
        // present, so the filter reads "*.tw4;*.TW4".
        for (const wxString& spelling : {ext, ext.Upper(), ext.Lower()}) {
            wxString pattern = "*." + spelling;
            if (t.filter.Find(pattern) != wxNOT_FOUND) continue;
            if (!t.filter.empty()) t.filter += ";";
            t.filter += pattern;
        }
    }
    return t;
}

}  // namespace

CFerrolynDocTemplate::CFerrolynDocTemplate(wxDocManager* manager, CMainFrame& frame, int resourceId,
                                           wxClassInfo* docClassInfo, wxClassInfo* viewClassInfo)
    : wxDocTemplate(manager, wxString(), wxString(), wxString(), wxString(), wxString(), wxString(), docClassInfo,
                    viewClassInfo, wxTEMPLATE_INVISIBLE),
      frame_(frame),
      resourceId_(resourceId) {
    // The base was made invisible with empty texts, so every field it shows is filled here.
    TemplateText t = Describe(resourceId);
    m_description = t.description;
    m_fileFilter = t.filter;
    m_defaultExt = t.ext;
    m_docTypeName = t.docType;
    m_viewTypeName = t.docType;
    m_flags = t.visible ? wxTEMPLATE_VISIBLE : wxTEMPLATE_INVISIBLE;
    newFileName_ = t.newFileName;
    extensions_ = t.extensions;
    named_ = t.visible;
}

wxString CFerrolynDocTemplate::NextNewDocumentName() {
    if (!named_) return wxString();
    // The count is incremented before use, so the first new document is numbered 1; unnamed
    // templates never advance it.
    return m_docTypeName + wxString::Format("%d", ++newDocuments_);
}

bool CFerrolynDocTemplate::FileMatchesTemplate(const wxString& path) {
    // Only the extension is compared, ignoring case; a path with no extension never matches.
    wxString ext = wxFileName(path).GetExt();
    if (ext.empty()) return false;
    for (const auto& e : extensions_) {
        if (ext.IsSameAs(ToWx(e), false)) return true;
    }
    return false;
}

AppContext& CFerrolynDocTemplate::Context() const { return frame_.Context(); }

CMainFrame* FrameOf(const wxDocument* document) {
    // A template of any other class gives null rather than a frame.
    auto* t = document ? dynamic_cast<CFerrolynDocTemplate*>(document->GetDocumentTemplate()) : nullptr;
    return t ? &t->Frame() : nullptr;
}

AppContext* ContextOf(const wxDocument* document) {
    CMainFrame* frame = FrameOf(document);
    return frame ? &frame->Context() : nullptr;
}

CMainFrame* FrameOf(const wxView* view) { return view ? FrameOf(view->GetDocument()) : nullptr; }

AppContext* ContextOf(const wxView* view) { return view ? ContextOf(view->GetDocument()) : nullptr; }

}  // namespace ferrolyn
