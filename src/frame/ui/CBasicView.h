#pragma once
// A document type's view before its real window exists: a tabbed document
// window with the document's name. Also the base of views that are extra
// windows of a document (emulator, totals): closing one of those leaves the
// document open.
#include <wx/docview.h>

#include <optional>
#include <string>

class wxPanel;

namespace ferrolyn {

class CMDIChildFrame;

class CBasicView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    wxPanel* Panel() const { return panel_; }
    CMDIChildFrame* ChildFrame() const { return frame_; }
    // A status-bar pane's text (0 information, 1 and 2 the extended panes)
    // when this view's window becomes the active one; nullopt leaves the
    // pane as it is.
    virtual std::optional<std::string> StatusPaneText(int /*pane*/) const { return std::nullopt; }

protected:
    CMDIChildFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

// A document that reads and writes nothing yet: opening shows an empty
// window, and Save refuses rather than overwrite the file with nothing.
class CBasicDocument : public wxDocument {
protected:
    bool DoOpenDocument(const wxString&) override { return true; }
    bool DoSaveDocument(const wxString&) override { return false; }
};

}  // namespace ferrolyn
