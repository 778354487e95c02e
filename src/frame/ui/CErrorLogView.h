#pragma once
// The error log of a configuration document's pull or push: one line per
// value that failed, in a list titled "Download Error Log - " and the
// document's title. Closing it leaves the document open.
#include <wx/docview.h>

#include <string>

class wxListCtrl;
class wxListEvent;
class wxKeyEvent;
class wxContextMenuEvent;

namespace ferrolyn {

class CMDIChildFrame;

class CErrorLogView : public wxView {
public:
    CErrorLogView() = default;
    ~CErrorLogView() override;

    // Creates a view (and its window) of doc outside a template.
    static CErrorLogView* CreateFor(wxDocument* doc);
    // The log of doc, shown for a new line: current when it is doc's (brought
    // forward), else a new view (from logTemplate when there is one), current
    // being closed first when it logs another document. Null when no view
    // could be made.
    static CErrorLogView* ShowFor(wxDocument* doc, CErrorLogView* current, wxDocTemplate* logTemplate);

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // Titles the window after the document and shows it.
    void OnInitialUpdate();

    void AppendLine(const std::string& text);
    void ClearLines();
    int LineCount() const;
    std::string Line(int index) const;
    void SelectAllLines();
    // The selected lines, each followed by CR LF.
    std::string CopyText() const;
    // Puts CopyText() on the clipboard.
    void CopySelection();

    wxString WindowTitle() const;
    void ActivateLogWindow();
    void CloseLogWindow();
    wxListCtrl* List() const { return list_; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    CMDIChildFrame* frame_ = nullptr;
    wxListCtrl* list_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CErrorLogView);
};

}  // namespace ferrolyn
