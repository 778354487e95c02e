/*
 * Builds a modal dialog that shows the original text read-only above an editable field. The field
 * starts with the current translation, and both controls take the caller's font when it is valid.
 * OK runs Accept, which copies the field's text into newText_ as UTF-8, and only then ends the
 * modal. Cancel leaves newText_ as it was given.
 */
#include "translations/ui/CTextEditDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/WxText.h"

namespace ferrolyn {

CTextEditDlg::CTextEditDlg(wxWindow* parent, const std::string& original, const std::string& newText,
                           const wxFont& font)
    : wxDialog(parent, wxID_ANY, "Edit Text"), newText_(newText) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Original Text:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    original_ = new wxTextCtrl(this, wxID_ANY, ToWx(original), wxDefaultPosition, wxSize(420, -1),
                               wxTE_READONLY);
    top->Add(original_, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "New Text:"), 0, wxLEFT | wxRIGHT, 10);
    newTextCtrl_ = new wxTextCtrl(this, wxID_ANY, ToWx(newText), wxDefaultPosition, wxSize(420, -1));
    top->Add(newTextCtrl_, 0, wxEXPAND | wxALL, 10);
    if (font.IsOk()) {
        original_->SetFont(font);
        newTextCtrl_->SetFont(font);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // Fits the dialog around the two 420-pixel-wide fields and the 10-pixel borders.
    SetSizerAndFit(top);
    // The user is here to type the translation: what is typed replaces it,
    // and Enter is OK.
    newTextCtrl_->SetFocus();
    newTextCtrl_->SelectAll();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Accept always returns true, so OK always closes the dialog with wxID_OK after taking the
        // text.
        if (Accept()) EndModal(wxID_OK);
    }, wxID_OK);
}

bool CTextEditDlg::Accept() {
    newText_ = ToUtf8(newTextCtrl_->GetValue());
    return true;
}

}  // namespace ferrolyn
