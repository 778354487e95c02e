/*
 * Shows the general options in a modal dialog. A copy of the caller's options fills the controls.
 * Only OK writes the controls back into that copy, which the caller then reads through Options().
 * Cancel leaves the copy as it came in. The controls are built, laid out and filled in the
 * constructor, so they exist before any call to TakeControls.
 */
#include "frame/ui/CGeneralSettingsDlg.h"
#include "base/ui/DialogKeys.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace ferrolyn {

CGeneralSettingsDlg::CGeneralSettingsDlg(wxWindow* parent, const GeneralOptions& options)
    : wxDialog(parent, wxID_ANY, "Ferrolyn General Options"), options_(options) {
    // Three boxed groups are stacked vertically, then the standard OK and Cancel row;
    // SetSizerAndFit sizes the dialog to fit them.
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* app = new wxStaticBoxSizer(wxVERTICAL, this, "Application Defaults");
    // Each control is a child of its group's static box rather than of the dialog, as
    // wxStaticBoxSizer expects, and carries a fixed id.
    autoConnect_ = new wxCheckBox(app->GetStaticBox(), 2108, "Attempt to go online automatically when a file is opened");
    confirmWrites_ = new wxCheckBox(app->GetStaticBox(), 2109, "When online, prompt for confirmation before making changes");
    app->Add(autoConnect_, 0, wxALL, 5);
    app->Add(confirmWrites_, 0, wxALL, 5);
    top->Add(app, 0, wxEXPAND | wxALL, 10);

    auto* list = new wxStaticBoxSizer(wxVERTICAL, this, "Program Code List View Options");
    showSecLvl_ = new wxCheckBox(list->GetStaticBox(), 2104, "Display security level in parameter list view");
    list->Add(showSecLvl_, 0, wxALL, 5);
    top->Add(list, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* print = new wxStaticBoxSizer(wxVERTICAL, this, "Printing Options");
    suppressUnused_ = new wxCheckBox(print->GetStaticBox(), 2105, "Suppress printing unused recipes");
    printSecLvl_ = new wxCheckBox(print->GetStaticBox(), 2106, "Include security level on printout");
    print->Add(suppressUnused_, 0, wxALL, 5);
    print->Add(printSecLvl_, 0, wxALL, 5);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(new wxStaticText(print->GetStaticBox(), wxID_ANY, "Limit printout of parameters to:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // Five entries, matching the count of 5 passed to the choice.
    const wxString levels[] = {"Print All", "Level 2 and above", "Level 3 and above", "Level 4 and above", "Level 5"};
    level_ = new wxChoice(print->GetStaticBox(), 2107, wxDefaultPosition, wxDefaultSize, 5, levels);
    levelRow->Add(level_, 0, wxALIGN_CENTER_VERTICAL);
    print->Add(levelRow, 0, wxALL, 5);
    top->Add(print, 0, wxEXPAND | wxALL, 10);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, autoConnect_);

    // The controls start from the options passed in; options_ holds the same values at this point.
    autoConnect_->SetValue(options.autoConnect);
    confirmWrites_->SetValue(options.confirmWrites);
    showSecLvl_->SetValue(options.showSecLvl);
    suppressUnused_->SetValue(options.suppressUnused);
    printSecLvl_->SetValue(options.printSecLvl);
    level_->SetSelection(SuppressLevelListIndex(options.suppressBelowLvl));

    // OK is bound here so the controls are read before the dialog closes. Without this handler,
    // the default OK handling would end the dialog with options_ still as passed in.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        TakeControls();
        EndModal(wxID_OK);
    }, wxID_OK);
}

void CGeneralSettingsDlg::TakeControls() {
    options_.autoConnect = autoConnect_->GetValue();
    options_.confirmWrites = confirmWrites_->GetValue();
    options_.showSecLvl = showSecLvl_->GetValue();
    options_.suppressUnused = suppressUnused_->GetValue();
    options_.printSecLvl = printSecLvl_->GetValue();
    // The choice's selection index goes through SuppressLevelListIndex before it is stored as the
    // level.
    options_.suppressBelowLvl = SuppressLevelListIndex(level_->GetSelection());
}

}  // namespace ferrolyn
