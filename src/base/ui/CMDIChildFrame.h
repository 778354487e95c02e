#pragma once
// A tabbed document window showing one view, for the templates that need no
// window of their own (reports, equations, translations, driver databases,
// the error log).
#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

namespace ferrolyn {

// A tab's frame is a panel in the parent's notebook whose C++ type is still
// a top-level window: GTK's top-level set-up on realize would treat its
// widget as a GtkWindow and print criticals, so only the plain window's runs.
// Derived frames construct empty and call Create, so that the override is
// in place when the widget is realized.
class CDocChildFrameBase : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame> {
public:
    CDocChildFrameBase() = default;
    void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
};

class CMDIChildFrame : public CDocChildFrameBase {
public:
    CMDIChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title = wxString());
    // The document's window closes only when no progress window runs.
    void OnCloseRequest(wxCloseEvent& event);
};

}  // namespace ferrolyn
