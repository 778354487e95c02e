#include "transfer/ui/CFileDownloadDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "model/TransferKind.h"
#include "transfer/ui/CReportDestDlg.h"
#include "shell/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

struct Choice {
    int id;
    const char* text;
    int kind;  // -1: a report, chosen in "Select Report"
};

constexpr Choice kChoiceTable[CFileDownloadDlg::kChoices] = {
    {1022, "Transaction Log", 10}, {1029, "Event Log", 11},      {1024, "Audit Trail Log", 12},
    {1025, "Equations File", 8},   {1026, "Report Files", -1},   {1027, "Driver Database File", 1},
    {1028, "Translation File", 9},
};

}  // namespace

CFileDownloadDlg::CFileDownloadDlg(wxWindow* parent, std::string address, ConfigSession* session,
                                   ITransferRunner* runner)
    : wxDialog(parent, wxID_ANY, "File Download Selection"), address_(std::move(address)), session_(session),
      runner_(runner) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* logs = new wxStaticBoxSizer(wxVERTICAL, this, "Logs");
    auto* configurations = new wxStaticBoxSizer(wxVERTICAL, this, "Configurations");
    for (int i = 0; i < kChoices; ++i) {
        wxStaticBoxSizer* box = i < 3 ? logs : configurations;
        // One group across both boxes: the buttons are siblings.
        buttons_[i] = new wxRadioButton(this, kChoiceTable[i].id, kChoiceTable[i].text, wxDefaultPosition,
                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        box->Add(buttons_[i], 0, wxALL, 4);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(logs, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(configurations, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetChoice(0);
    SetDialogKeys(*this, buttons_[0]);
    Bind(wxEVT_BUTTON, &CFileDownloadDlg::OnOK, this, wxID_OK);
}

void CFileDownloadDlg::SetChoice(int index) {
    if (index < 0 || index >= kChoices) return;
    choice_ = index;
    buttons_[index]->SetValue(true);
}

bool CFileDownloadDlg::Accept() {
    for (int i = 0; i < kChoices; ++i)
        if (buttons_[i]->GetValue()) choice_ = i;
    int kind = kChoiceTable[choice_].kind;
    if (kind < 0) {
        int slot = -1;
        if (chooseReportSlot) {
            slot = chooseReportSlot();
        } else {
            CReportDestDlg dest(this);
            if (dest.ShowModal() == wxID_OK) slot = dest.Slot();
        }
        if (slot < 0 || slot >= CReportDestDlg::kSlots) return false;
        kind = int(TransferKind::ReportBatch1) + slot;
    }
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
    TransferRequest request;
    request.kind = kind;
    request.direction = int(TransferDirection::Pull);
    request.controllerAddress = address_;
    request.session = session_;
    request.doNotOpen = false;
    if (runner_) runner_->RunTransfer(request);
    return true;
}

void CFileDownloadDlg::OnOK(wxCommandEvent&) { Accept(); }

}  // namespace ferrolyn
