#pragma once
// "Edit Text": a prompt's English text, read-only, above its translation.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace ferrolyn {

class CTextEditDlg : public wxDialog {
public:
    // font: the list's, set on both texts (the default when not ok).
    CTextEditDlg(wxWindow* parent, const std::string& original, const std::string& newText,
                 const wxFont& font = wxFont());

    // Takes the new text from its control (OK's work).
    bool Accept();
    // The translation: the one given until OK takes the control's text.
    const std::string& NewText() const { return newText_; }

    wxTextCtrl* OriginalCtrl() const { return original_; }
    wxTextCtrl* NewTextCtrl() const { return newTextCtrl_; }

private:
    std::string newText_;
    wxTextCtrl* original_ = nullptr;
    wxTextCtrl* newTextCtrl_ = nullptr;
};

}  // namespace ferrolyn
