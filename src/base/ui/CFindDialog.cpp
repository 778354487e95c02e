/*
 * Builds the Search for Text dialog and its history-keeping search box, and turns button presses
 * and Enter into find requests for the owner. The constructor tells the owner synchronously with
 * FIND_OPENED before the window exists. Each later press copies the controls into options_
 * (TakeControls), stores the request in options_.lastRequest and queues a FindRequestEvent to the
 * owner's handler. Find enables Find Next; any change of the text disables Find Next again and
 * enables Find only while the text is not empty.
 */
#include "base/ui/CFindDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/ui/WxText.h"

namespace ferrolyn {

wxDEFINE_EVENT(FERROLYN_EVT_FIND_REQUEST, FindRequestEvent);

FindRequestEvent::FindRequestEvent(int request, CFindDialog* dialog)
    : wxCommandEvent(FERROLYN_EVT_FIND_REQUEST), dialog_(dialog) {
    // The request code rides in the event's int, where Request reads it back.
    SetInt(request);
    // The dialog is also the event object, so handlers can tell which dialog sent it.
    SetEventObject(dialog);
}

CSearchBox::CSearchBox(wxWindow* parent, wxWindowID id)
    : wxComboBox(parent, id, wxString(), wxDefaultPosition, wxSize(260, -1), 0, nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER) {
    // Enter records the text (the find window then searches with it).
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EnterText(); });
    Bind(wxEVT_KEY_DOWN, &CSearchBox::OnKeyDown, this);
}

void CSearchBox::OnKeyDown(wxKeyEvent& event) {
    // A held Return repeats; only the first press records the text.
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.IsAutoRepeat()) return;
    event.Skip();
}

void CSearchBox::EnterText() {
    wxString text = GetValue();
    history_.Add(ToUtf8(text));
    // The history takes the UTF-8 text, and the list gets it at the top, trimmed from the bottom
    // to SearchHistory::kMaxEntries entries so both hold the same limit.
    Insert(text, 0);
    while (GetCount() > SearchHistory::kMaxEntries) Delete(GetCount() - 1);
    SetSelection(0);
}

CFindDialog::CFindDialog(wxWindow* owner) : owner_(owner) {
    if (owner_) {
        // ProcessEvent handles this at once, before Create below, so the owner hears of the dialog
        // while its window is not yet made.
        FindRequestEvent opened(FIND_OPENED, this);
        owner_->GetEventHandler()->ProcessEvent(opened);
    }
    Create(owner, wxID_ANY, "Search for Text", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    textRow->Add(new wxStaticText(this, wxID_ANY, "Text to Find:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    search_ = new CSearchBox(this, 1196);
    textRow->Add(search_, 1, wxEXPAND);
    left->Add(textRow, 0, wxEXPAND | wxALL, 8);
    auto* optionsRow = new wxBoxSizer(wxHORIZONTAL);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    ignoreCase_ = new wxCheckBox(this, 1018, "&Ignore Case");
    fromCursor_ = new wxCheckBox(this, 1199, "&Find From Cursor");
    checks->Add(ignoreCase_, 0, wxBOTTOM, 4);
    checks->Add(fromCursor_, 0);
    optionsRow->Add(checks, 1, wxALIGN_CENTER_VERTICAL);
    auto* direction = new wxStaticBoxSizer(wxVERTICAL, this, "Direction");
    forward_ = new wxRadioButton(direction->GetStaticBox(), 1201, "Forward", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    backward_ = new wxRadioButton(direction->GetStaticBox(), 1200, "Backward");
    forward_->SetValue(true);
    direction->Add(forward_, 0, wxALL, 2);
    direction->Add(backward_, 0, wxALL, 2);
    optionsRow->Add(direction, 0, wxLEFT, 8);
    left->Add(optionsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(left, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    find_ = new wxButton(this, 1198, "&Find");
    findNext_ = new wxButton(this, 1197, "Find &Next");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    buttons->Add(find_, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(findNext_, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(close, 0, wxEXPAND);
    top->Add(buttons, 0, wxALL, 8);
    SetSizerAndFit(top);

    // Both start disabled: the box is empty, and Find Next needs a Find first.
    find_->Enable(false);
    findNext_->Enable(false);
    find_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressFind(); });
    findNext_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressFindNext(); });
    // Close hides the dialog; the owner keeps it until it closes itself.
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Dismiss(); });
    // A close that can be refused becomes Dismiss, so the dialog lives on for the owner to show
    // again; a forced close goes through and destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) {
            e.Veto();
            Dismiss();
        } else {
            e.Skip();
        }
    });
    search_->Bind(wxEVT_TEXT, &CFindDialog::OnTextChanged, this);
    // Enter in the search box records the text and searches with it, as the
    // user expects of a find window: the first time for a text from the
    // start (Find), then on from the last hit (Find Next). A held Return
    // does it once.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        const int code = key.GetKeyCode();
        bool inBox = false;
        // Focus may sit on a child of the combo (its text entry), so the walk climbs the parents
        // until it meets search_.
        for (wxWindow* w = FindFocus(); w && !inBox; w = w->GetParent()) inBox = w == search_;
        if (!inBox || key.HasAnyModifiers() || (code != WXK_RETURN && code != WXK_NUMPAD_ENTER)) {
            key.Skip();
            return;
        }
        // The toolkit does not mark a held key's repeats here: a press
        // that follows the last one closer than a hand presses twice is one.
        const long at = key.GetTimestamp();
        // Zero means no Enter yet. With kRepeatMs 150, presses stamped 1000 and 1100 make the
        // second a repeat; it still becomes lastEnterAt_, so a held key keeps being swallowed. A
        // stamp earlier than the last one counts as a new press.
        const bool repeat = lastEnterAt_ != 0 && at - lastEnterAt_ >= 0 && at - lastEnterAt_ < kRepeatMs;
        lastEnterAt_ = at;
        if (repeat) return;
        search_->EnterText();
        const std::string text = ToUtf8(search_->GetValue());
        // An empty text sends no request.
        if (text.empty()) return;
        // The same text as the last real request continues the search (Find Next); a new text, or
        // no request since FIND_OPENED, starts it (Find).
        if (options_.lastRequest != 0 && options_.lastRequest != FIND_OPENED && options_.searchText == text)
            PressFindNext();
        else
            PressFind();
    });
}

void CFindDialog::Present() {
    // The owner's top-level window decides: when it is a modal dialog, this one runs modally and
    // ShowModal returns only once Dismiss ends it; if it is already modal nothing more is done.
    auto* owner = dynamic_cast<wxDialog*>(owner_ ? wxGetTopLevelParent(owner_) : nullptr);
    if (owner && owner->IsModal()) {
        if (!IsModal()) ShowModal();
        return;
    }
    Show();
    Raise();
}

void CFindDialog::Dismiss() {
    // A modal run must end with EndModal; hiding alone would leave ShowModal waiting.
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
}

void CFindDialog::TakeControls() {
    options_.SetSearchText(ToUtf8(search_->GetValue()));
    options_.ignoreCase = ignoreCase_->GetValue();
    options_.fromCursor = fromCursor_->GetValue();
    // Backward is the only choice read; anything else counts as forward.
    options_.direction = backward_->GetValue() ? FIND_BACKWARD : FIND_FORWARD;
}

void CFindDialog::Post(int request) {
    // The request is recorded even without an owner; the event is queued, not handled here, and
    // the queue takes ownership of it.
    options_.lastRequest = request;
    if (owner_) wxQueueEvent(owner_->GetEventHandler(), new FindRequestEvent(request, this));
}

void CFindDialog::PressFind() {
    TakeControls();
    // The From Cursor box decides where a Find starts.
    Post(options_.fromCursor ? FIND_FROM_CURSOR : FIND_FROM_START);
    findNext_->Enable(true);
}

void CFindDialog::PressFindNext() {
    TakeControls();
    Post(FIND_NEXT);
}

void CFindDialog::OnTextChanged(wxCommandEvent& event) {
    find_->Enable(!search_->GetValue().empty());
    findNext_->Enable(false);
    // Skipped so that other handlers of the text change still see it.
    event.Skip();
}

}  // namespace ferrolyn
