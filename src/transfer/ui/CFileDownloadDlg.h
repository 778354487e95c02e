#pragma once
// "File Download Selection": which controller file to pull, the controller's
// logs and then the document types that offer a pull here (model/
// DocumentTypes). OK closes it and hands a pull of the chosen kind to the
// transfer runner; the user chooses the local path in the transfer dialog.
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/TransferRunner.h"
#include "model/TransferKind.h"

class wxRadioButton;

namespace ferrolyn {

class CFileDownloadDlg : public wxDialog {
public:
    // runner: where the pull goes (not owned); session: the configuration
    // document's, may be null.
    CFileDownloadDlg(wxWindow* parent, std::string address, ConfigSession* session, ITransferRunner* runner);

    int ChoiceCount() const { return int(choices_.size()); }
    int Choice() const { return choice_; }
    void SetChoice(int index);
    wxRadioButton* ChoiceButton(int index) const { return choices_[size_t(index)].button; }
    // What choice `index` pulls; TransferKind::Report: a report, whose slot
    // OK asks for.
    TransferKind ChoiceKind(int index) const { return choices_[size_t(index)].kind; }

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
    struct Entry {
        TransferKind kind;
        wxRadioButton* button;
    };
    int choice_ = 0;
    std::vector<Entry> choices_;
};

}  // namespace ferrolyn
