#pragma once
// A tabbed document window showing one view, for the templates that need no
// window of their own (reports, equations, translations, driver databases,
// the error log).
#include <wx/defs.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

namespace ferrolyn {

using CDocChildFrameBase = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

class CMDIChildFrame : public CDocChildFrameBase {
public:
    CMDIChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title = wxString());
    // The document's window closes only when no progress window runs.
    void OnCloseRequest(wxCloseEvent& event);
};

}  // namespace ferrolyn
