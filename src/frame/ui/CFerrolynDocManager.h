#pragma once
// The document manager: routes commands to the active view and document and
// handles the framework's file commands. The program's rules come first:
// while busy its commands are greyed and refused, print preview is never
// offered, New makes a configuration document without asking for a type,
// and opening a file while busy is refused.
#include <wx/docview.h>

class wxMenu;

#include <functional>

#include "platform/Profile.h"
#include "base/CommandRules.h"

namespace ferrolyn {

class CFerrolynDocManager : public wxDocManager {
public:
    CFerrolynDocManager();

    // What the rules need to know of the frame (busy state, active document).
    void SetContextProvider(std::function<FrameCommandContext()> provider) { context_ = std::move(provider); }
    FrameCommandContext Context() const;
    // The document window the user sees (the main window's active tab), or
    // null; unset while the main window is gone.
    void SetActiveWindowProvider(std::function<wxWindow*()> provider) { activeWindow_ = std::move(provider); }

    // The view commands go to: the one of the document window the user sees
    // (the focused pane's when it lies in that window), whichever view last
    // had the focus. A document opened behind a modal dialog (a pull) gets
    // its commands at once, not after the user has switched tabs.
    wxView* GetCurrentView() const override;

    // Every open (existing file) and New: refused while busy.
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    // A file whose name matches no document type is offered to the
    // configuration template, whose open then checks what it holds (a
    // configuration saved under another name opens; anything else is
    // refused with its reason), as File Open's "All Files" does.
    wxDocTemplate* FindTemplateForPath(const wxString& path) override;
    // New offers only the template with a new-file name.
    wxDocTemplate* SelectDocumentType(wxDocTemplate** templates, int noTemplates, bool sort = false) override;
    wxFileHistory* OnCreateFileHistory() override;
    // The list keeps whole paths: a name as typed on the command line would
    // name another file, or none, in a later run started elsewhere.
    void AddFileToHistory(const wxString& file) override;
    // A new document is named after its template ("TW4ConfigFile1").
    wxString MakeNewDocumentName() override;
    // File Open: one filter per offered template, as its document string
    // names it, then "All Files (*.*)" matching every file.
    wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path, long flags,
                                      bool save = false) override;
    // The file dialog's filter text for the offered templates.
    static wxString OpenFilter(wxDocTemplate** templates, int noTemplates);

    // Exit: every modified document's save question before any document
    // closes. False when the user cancelled one (or its save failed): then
    // every document stays open, and those answered No keep their changes.
    bool AskBeforeClosingAll();

    // The four-entry recently-used list, kept in the profile's section
    // "Recent File List" as "File1" to "File4".
    void LoadFileHistory(const Profile& profile);
    void SaveFileHistory(Profile& profile);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    std::function<FrameCommandContext()> context_;
    std::function<wxWindow*()> activeWindow_;
};

// The recent files as the history's own menu items (a choice opens the file),
// or one greyed "(none)" when there are none.
void AppendRecentFiles(const wxDocManager* manager, wxMenu& menu);

}  // namespace ferrolyn
