#pragma once
// "Translation Options": the translation's name and the character set its
// texts are meant for.
#include <wx/dialog.h>

#include <string>

class wxChoice;
class wxTextCtrl;

namespace ferrolyn {

class CTransOptions : public wxDialog {
public:
    CTransOptions(wxWindow* parent, const std::string& name, int characterSet);

    // Takes the controls' values (OK's work).
    bool Accept();
    const std::string& TranslationName() const { return name_; }
    int CharacterSetIndex() const { return characterSet_; }

    wxTextCtrl* NameCtrl() const { return nameCtrl_; }
    wxChoice* CharacterSetCtrl() const { return characterSetCtrl_; }

private:
    std::string name_;
    int characterSet_ = 0;
    wxTextCtrl* nameCtrl_ = nullptr;
    wxChoice* characterSetCtrl_ = nullptr;
};

}  // namespace ferrolyn
