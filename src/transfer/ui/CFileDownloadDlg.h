#pragma once
// "File Download Selection": which controller file to pull. OK closes it and
// hands a pull of the chosen kind to the transfer runner; the user chooses
// the local path in the transfer dialog.
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "shell/TransferRunner.h"

class wxRadioButton;

namespace ferrolyn {

class CFileDownloadDlg : public wxDialog {
public:
    static constexpr int kChoices = 7;

    // runner: where the pull goes (not owned); session: the configuration
    // document's, may be null.
    CFileDownloadDlg(wxWindow* parent, std::string address, ConfigSession* session, ITransferRunner* runner);

    int Choice() const { return choice_; }
    void SetChoice(int index);
    wxRadioButton* ChoiceButton(int index) const { return buttons_[index]; }

    // OK's work: for "Report Files" the report slot is asked first (Cancel
    // there keeps this dialog open, false). Then the dialog closes and the
    // pull runs.
    bool Accept();
    // The report slot for "Report Files"; tests answer it. Unset: "Select
    // Report" asks.
    std::function<int()> chooseReportSlot;

private:
    void OnOK(wxCommandEvent& event);

    std::string address_;
    ConfigSession* session_;
    ITransferRunner* runner_;
    int choice_ = 0;
    wxRadioButton* buttons_[kChoices] = {};
};

}  // namespace ferrolyn
