#pragma once
// "Search for Text": a modeless dialog that collects a search text and its
// options and sends find requests to the window that owns it. The owner
// walks its own items and asks MatchText whether an item's text matches.
#include <wx/combobox.h>
#include <wx/dialog.h>

#include <string>

#include "base/FindOptions.h"
#include "base/SearchHistory.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;

namespace ferrolyn {

class CFindDialog;

// A find request for the owner: the request code (FindRequest) and the
// dialog, whose options and MatchText the owner reads.
class FindRequestEvent : public wxCommandEvent {
public:
    FindRequestEvent(int request = 0, CFindDialog* dialog = nullptr);
    int Request() const { return GetInt(); }
    CFindDialog* Dialog() const { return dialog_; }
    wxEvent* Clone() const override { return new FindRequestEvent(*this); }

private:
    CFindDialog* dialog_;
};

wxDECLARE_EVENT(FERROLYN_EVT_FIND_REQUEST, FindRequestEvent);

// The search box: a drop-down combo of the last fifteen texts entered.
class CSearchBox : public wxComboBox {
public:
    CSearchBox(wxWindow* parent, wxWindowID id);
    // Enter: the current text goes first in the list (and stays selected).
    void EnterText();
    const SearchHistory& History() const { return history_; }
    // Swallows the repeats of a held Return.
    void OnKeyDown(wxKeyEvent& event);

private:
    SearchHistory history_;
};

class CFindDialog : public wxDialog {
public:
    // Tells the owner at once (request 1, before the window exists), then
    // creates the hidden dialog; the owner shows it.
    explicit CFindDialog(wxWindow* owner);

    wxWindow* Owner() const { return owner_; }
    // Shows the dialog beside its owner. Over a modal dialog (the data-item
    // dialog) it is itself modal until closed: a modal dialog takes every key
    // and click, so a window beside it would take none.
    void Present();
    const FindOptions& Options() const { return options_; }
    bool MatchText(const std::string& text) const { return options_.MatchText(text); }

    // The buttons' work, also called by tests.
    void PressFind();
    void PressFindNext();

    CSearchBox* SearchBox() const { return search_; }
    wxCheckBox* IgnoreCaseBox() const { return ignoreCase_; }
    wxCheckBox* FromCursorBox() const { return fromCursor_; }
    wxRadioButton* BackwardButton() const { return backward_; }
    wxButton* FindButton() const { return find_; }
    wxButton* FindNextButton() const { return findNext_; }

private:
    // Close: hidden, or the modal run ended.
    void Dismiss();
    void TakeControls();
    void Post(int request);
    void OnTextChanged(wxCommandEvent& event);

    wxWindow* owner_;
    FindOptions options_;
    CSearchBox* search_ = nullptr;
    wxCheckBox* ignoreCase_ = nullptr;
    wxCheckBox* fromCursor_ = nullptr;
    wxRadioButton* forward_ = nullptr;
    wxRadioButton* backward_ = nullptr;
    wxButton* find_ = nullptr;
    wxButton* findNext_ = nullptr;
    // When Enter last reached the search box (the key's time stamp).
    long lastEnterAt_ = 0;
    static constexpr long kRepeatMs = 150;
};

}  // namespace ferrolyn
