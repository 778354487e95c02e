#pragma once
// The question before a modified document closes.
#include <functional>
#include <string>

class wxDocument;

namespace ferrolyn {

// "Save changes to %s?" with Yes, No and Cancel: the file's name when the
// document has a file of its own (path), else its title. The answer (IDYES,
// IDNO, IDCANCEL; silent mode answers IDOK).
int AskSaveChanges(const wxDocument& document, const std::string& path);

// Asks, then acts on the answer: Yes runs save (its result decides whether the
// document may close); No, and silent mode's OK, drop the changes; Cancel keeps
// the document open.
bool SaveBeforeClosing(wxDocument& document, const std::string& path, const std::function<bool()>& save);

}  // namespace ferrolyn
