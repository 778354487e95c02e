#pragma once
// The question before a modified document closes.
#include <string>

class wxDocument;

namespace ferrolyn {

// "Save changes to %s?" with Yes, No and Cancel: the file's name when the
// document has a file of its own (path), else its title. The answer (IDYES,
// IDNO, IDCANCEL; silent mode answers IDOK).
int AskSaveChanges(const wxDocument& document, const std::string& path);

}  // namespace ferrolyn
