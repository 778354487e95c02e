#pragma once
// "Entry Selection": the user picks one line of a list (OK) or none (Cancel).
#include <wx/dialog.h>

#include <string>
#include <vector>

class wxListBox;

namespace ferrolyn {

class CStringArrayDialog : public wxDialog {
public:
    CStringArrayDialog(wxWindow* parent, const std::vector<std::string>& lines);

    // The chosen line after OK, -1 for none.
    int GetSelectedIndex() const { return selected_; }
    wxListBox* List() const { return list_; }
    // OK's work: the list's selection becomes the chosen index.
    void TakeSelection();

private:
    wxListBox* list_ = nullptr;
    int selected_ = -1;
};

}  // namespace ferrolyn
