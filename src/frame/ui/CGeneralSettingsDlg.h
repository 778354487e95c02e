/*
 * Declares the general-options dialog, which edits its own copy of GeneralOptions and exposes its
 * controls so callers can read or set them directly.
 */
#pragma once
// "Ferrolyn General Options": the six application-wide options.
#include <wx/dialog.h>

#include "base/GeneralOptions.h"

class wxCheckBox;
class wxChoice;

namespace ferrolyn {

class CGeneralSettingsDlg : public wxDialog {
public:
    CGeneralSettingsDlg(wxWindow* parent, const GeneralOptions& options);

    // OK's work: the controls' states become the options.
    void TakeControls();
    // Reflects the controls only after TakeControls, which the OK handler calls; before that it
    // holds the options the dialog was made with.
    const GeneralOptions& Options() const { return options_; }

    wxCheckBox* AutoConnectBox() const { return autoConnect_; }
    wxCheckBox* ConfirmWritesBox() const { return confirmWrites_; }
    wxCheckBox* ShowSecLvlBox() const { return showSecLvl_; }
    wxCheckBox* SuppressUnusedBox() const { return suppressUnused_; }
    wxCheckBox* PrintSecLvlBox() const { return printSecLvl_; }
    wxChoice* LevelList() const { return level_; }

private:
    GeneralOptions options_;
    wxCheckBox* autoConnect_ = nullptr;
    wxCheckBox* confirmWrites_ = nullptr;
    wxCheckBox* showSecLvl_ = nullptr;
    wxCheckBox* suppressUnused_ = nullptr;
    wxCheckBox* printSecLvl_ = nullptr;
    wxChoice* level_ = nullptr;
};

}  // namespace ferrolyn
