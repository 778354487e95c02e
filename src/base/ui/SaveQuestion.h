#pragma once
// The question before a modified document closes.
#include <functional>
#include <string>
#include <vector>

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

// The questions of several documents that close together (the program's
// Exit), all asked before any of them closes: while a round lives, a No only
// notes the document, so that a Cancel at a later one leaves every document
// open with its changes.
class SaveQuestionRound {
public:
    SaveQuestionRound();
    ~SaveQuestionRound();
    SaveQuestionRound(const SaveQuestionRound&) = delete;
    SaveQuestionRound& operator=(const SaveQuestionRound&) = delete;

    void Decline(wxDocument& document) { declined_.push_back(&document); }
    // Every question answered: the documents answered No drop their changes
    // and then close without asking again.
    void DropDeclinedChanges();
    static SaveQuestionRound* Current();

private:
    std::vector<wxDocument*> declined_;
    SaveQuestionRound* outer_;
};

}  // namespace ferrolyn
