/*
 * Builds each document template from a string-table entry. Describe loads the entry,
 * SplitDocString cuts it into seven fields, and Describe derives the type name, new-file name,
 * description, extension list and dialog filter from them. The constructor copies those results
 * into the wxDocTemplate members and its own fields, so a template with no entry stays invisible.
 * FrameOf and ContextOf follow a document or view to its template's frame and that frame's
 * context.
 */
#include "shell/ui/CFerrolynDocTemplate.h"

#include <wx/filename.h>

#include "platform/ui/WxText.h"
#include "resources/StringTable.h"
#include "shell/ui/CMainFrame.h"

namespace ferrolyn {

namespace {

// Everything Describe derives from one entry, which the constructor then copies.
struct TemplateText {
    wxString description, filter, ext, docType;
    std::string newFileName;
    std::vector<std::string> extensions;
    bool visible = false;
};

TemplateText Describe(int resourceId) {
    TemplateText t;
    std::string text = LoadStringId(resourceId);
    // With no entry the template stays invisible and unnamed, and its type becomes "Template" plus
    // the id, so id 7 gives "Template7".
    if (text.empty()) {
        t.docType = wxString::Format("Template%d", resourceId);
        return t;
    }
    auto f = CFerrolynDocTemplate::SplitDocString(text);
    t.visible = true;
    t.docType = ToWx(f[1].empty() ? "Document" : f[1]);
    t.newFileName = f[2];
    t.description = ToWx(f[3]);
    // ".K3X;.TW4" -> K3X, TW4 (each once)
    std::string exts = f[4];
    size_t pos = 0;
    // The <= lets the final segment after the last ';' be read. pos then jumps past the end, which
    // stops the loop. Empty segments such as those from ";;" are skipped.
    while (pos <= exts.size()) {
        size_t end = exts.find(';', pos);
        if (end == std::string::npos) end = exts.size();
        std::string e = exts.substr(pos, end - pos);
        if (!e.empty() && e[0] == '.') e.erase(0, 1);
        bool known = false;
        // Duplicates are matched without case, so ".K3X;.k3x;.TW4" keeps only K3X and TW4.
        for (const auto& k : t.extensions) known = known || ToWx(k).IsSameAs(ToWx(e), false);
        if (!e.empty() && !known) t.extensions.push_back(e);
        pos = end + 1;
    }
    if (!t.extensions.empty()) t.ext = ToWx(t.extensions[0]);
    // Both spellings in the file dialog's pattern: its matching is exact.
    for (const auto& e : t.extensions) {
        wxString ext = ToWx(e);
        // For "K3X" the filter becomes "*.K3X;*.k3x", because the upper-case spelling is already
        // present and is skipped.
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

std::vector<std::string> CFerrolynDocTemplate::SplitDocString(const std::string& text) {
    std::vector<std::string> fields;
    size_t pos = 0;
    // The result always has exactly seven fields, and any missing ones come out empty. For "A\nB"
    // that is "A", "B" and five empty strings.
    while (fields.size() < 7) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            // After the last line pos is past the end, so every later field is empty.
            fields.push_back(pos <= text.size() ? text.substr(pos) : std::string());
            pos = text.size() + 1;
        } else {
            fields.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    return fields;
}

CFerrolynDocTemplate::CFerrolynDocTemplate(wxDocManager* manager, CMainFrame& frame, int resourceId,
                                           wxClassInfo* docClassInfo, wxClassInfo* viewClassInfo)
    : wxDocTemplate(manager, wxString(), wxString(), wxString(), wxString(), wxString(), wxString(), docClassInfo,
                    viewClassInfo, wxTEMPLATE_INVISIBLE),
      frame_(frame),
      resourceId_(resourceId) {
    TemplateText t = Describe(resourceId);
    m_description = t.description;
    m_fileFilter = t.filter;
    m_defaultExt = t.ext;
    m_docTypeName = t.docType;
    m_viewTypeName = t.docType;
    // Invisible templates are not offered to the user for New or Open.
    m_flags = t.visible ? wxTEMPLATE_VISIBLE : wxTEMPLATE_INVISIBLE;
    newFileName_ = t.newFileName;
    extensions_ = t.extensions;
    named_ = t.visible;
}

wxString CFerrolynDocTemplate::NextNewDocumentName() {
    if (!named_) return wxString();
    // The count goes up before it is used, so the first new document is numbered 1.
    return m_docTypeName + wxString::Format("%d", ++newDocuments_);
}

bool CFerrolynDocTemplate::FileMatchesTemplate(const wxString& path) {
    wxString ext = wxFileName(path).GetExt();
    // A path with no extension never matches, even when the list is empty.
    if (ext.empty()) return false;
    for (const auto& e : extensions_) {
        if (ext.IsSameAs(ToWx(e), false)) return true;
    }
    return false;
}

AppContext& CFerrolynDocTemplate::Context() const { return frame_.Context(); }

CMainFrame* FrameOf(const wxDocument* document) {
    // A null document, or a template of another class, gives null.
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
