#pragma once
// What the auxiliary documents that keep a file of the current format and
// import an older one share at Save and Close: the closing question, which
// saves through the document's own view, and the choice of a save name.
#include <wx/string.h>

#include <functional>
#include <string>

class wxDocument;
class wxWindow;

namespace ferrolyn {

// "Save changes to %s?" (the file's name, or the title of a document that
// has none). Yes saves through the document's own view's Save, whichever
// view is active, so an imported file is asked for a new name. True when the
// close may go on: saved, or No.
bool AskSaveAuxDocument(wxDocument& doc, const std::string& path);

// The name a Save As writes to: the test's answer when chooser is set, else
// the save dialog over owner, proposing proposed. Empty when cancelled.
wxString ChooseSaveName(wxWindow* owner, const wxString& proposed, const char* filter,
                        const std::function<wxString(const wxString&)>& chooser);

}  // namespace ferrolyn
