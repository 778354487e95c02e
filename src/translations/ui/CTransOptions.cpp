/*
 * Builds a modal dialog that edits a translation's name and a character-set index. The choice is
 * filled from TranslationCharacterSets in order, so a selection's position equals the set's index.
 * OK runs Accept, which copies the name field and the selection back into name_ and characterSet_,
 * and only then ends the modal. The caller reads the results through TranslationName and
 * CharacterSetIndex.
 */
#include "translations/ui/CTransOptions.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/WxText.h"
#include "translations/TranslationData.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

CTransOptions::CTransOptions(wxWindow* parent, const std::string& name, int characterSet)
    : wxDialog(parent, wxID_ANY, "Translation Options"), name_(name), characterSet_(characterSet) {
    // Two columns with 8-pixel gaps; column 1 grows, so the name field and the choice stretch with
    // the dialog.
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Translation Name:"), 0, wxALIGN_CENTER_VERTICAL);
    nameCtrl_ = new wxTextCtrl(this, wxID_ANY, ToWx(name_), wxDefaultPosition, wxSize(280, -1));
    grid->Add(nameCtrl_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Character Set:"), 0, wxALIGN_CENTER_VERTICAL);
    characterSetCtrl_ = new wxChoice(this, wxID_ANY);
    for (const TranslationCharacterSet& set : TranslationCharacterSets) characterSetCtrl_->Append(set.text);
    // An index the list does not have shows no text rather than another's.
    if (characterSet_ >= 0 && characterSet_ < kTranslationCharacterSetCount)
        characterSetCtrl_->SetSelection(characterSet_);
    grid->Add(characterSetCtrl_, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, nameCtrl_);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Accept()) EndModal(wxID_OK);
    }, wxID_OK);
}

bool CTransOptions::Accept() {
    name_ = ToUtf8(nameCtrl_->GetValue());
    const int selection = characterSetCtrl_->GetSelection();
    // With no selection (for example, an index of 99 given at construction), the index that was
    // given survives OK unchanged.
    if (selection != wxNOT_FOUND) characterSet_ = selection;
    return true;
}

}  // namespace ferrolyn
