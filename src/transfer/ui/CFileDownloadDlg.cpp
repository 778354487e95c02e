/*
 * Builds the pull selection and turns the user's pick into a pull request. The constructor creates
 * one radio button per log from a fixed table, then one per document type that offers a pull,
 * ordered by its position. It records each button with its transfer kind in choices_, whose index
 * order matches the order the buttons were created. On OK, Accept reads the checked button and,
 * for a report, asks for a slot. It then closes this dialog and passes a Pull request to the
 * runner.
 */
#include "transfer/ui/CFileDownloadDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "model/DocumentTypes.h"
#include "transfer/ui/CReportDestDlg.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {

namespace {

// One log button: its window id, label and the kind it pulls.
struct LogChoice {
    int id;
    const char* text;
    TransferKind kind;
};

// Buttons appear in table order; the ids are window ids, not positions.
constexpr LogChoice kLogs[] = {
    {1022, "Transaction Log", TransferKind::TransactionLog},
    {1029, "Event Log", TransferKind::EventLog},
    {1024, "Audit Trail Log", TransferKind::AuditLog},
};

// The documents' buttons are numbered from here in their order.
constexpr int kFirstDocumentId = 1025;

}  // namespace

CFileDownloadDlg::CFileDownloadDlg(wxWindow* parent, std::string address, ConfigSession* session,
                                   ITransferRunner* runner)
    : wxDialog(parent, wxID_ANY, "File Download Selection"), address_(std::move(address)), session_(session),
      runner_(runner) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* logs = new wxStaticBoxSizer(wxVERTICAL, this, "Logs");
    auto* configurations = new wxStaticBoxSizer(wxVERTICAL, this, "Configurations");
    // One group across both boxes: the buttons are siblings.
    auto add = [&](wxStaticBoxSizer* box, int id, const char* text, TransferKind kind) {
        // choices_ is empty only for the very first button, the first log, so only that button
        // starts the group.
        auto* button = new wxRadioButton(this, id, text, wxDefaultPosition, wxDefaultSize,
                                         choices_.empty() ? wxRB_GROUP : 0);
        box->Add(button, 0, wxALL, 4);
        // Index i here is choice i in SetChoice, ChoiceButton and ChoiceKind: logs first, then
        // documents.
        choices_.push_back({kind, button});
    };
    for (const LogChoice& log : kLogs) add(logs, log.id, log.text, log.kind);
    std::vector<const DocumentType*> documents;
    for (const DocumentType& type : DocumentTypes())
        if (type.pullChoice) documents.push_back(&type);
    // The window id comes from the position, not from the sorted index; for example, position 2
    // gives id 1025 + 2 = 1027.
    std::sort(documents.begin(), documents.end(), [](const DocumentType* a, const DocumentType* b) {
        return a->pullChoicePosition < b->pullChoicePosition;
    });
    for (const DocumentType* type : documents)
        add(configurations, kFirstDocumentId + type->pullChoicePosition, type->pullChoice, type->transferKind);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(logs, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(configurations, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // Checks the first log and points choice_ at it, then passes that same button to
    // SetDialogKeys.
    SetChoice(0);
    SetDialogKeys(*this, ChoiceButton(0));
    // The handler does not Skip, so wxDialog's default OK handling never runs; Accept alone
    // decides whether the dialog closes.
    Bind(wxEVT_BUTTON, &CFileDownloadDlg::OnOK, this, wxID_OK);
}

void CFileDownloadDlg::SetChoice(int index) {
    // An out-of-range index changes neither choice_ nor any button.
    if (index < 0 || index >= ChoiceCount()) return;
    choice_ = index;
    ChoiceButton(index)->SetValue(true);
}

bool CFileDownloadDlg::Accept() {
    // If no button is checked, choice_ keeps its earlier value.
    for (int i = 0; i < ChoiceCount(); ++i)
        if (ChoiceButton(i)->GetValue()) choice_ = i;
    TransferKind kind = ChoiceKind(choice_);
    if (kind == TransferKind::Report) {
        int slot = -1;
        // The chooseReportSlot hook answers if it is set; otherwise the modal Select Report dialog
        // does, and its Cancel leaves slot at -1.
        if (chooseReportSlot) {
            slot = chooseReportSlot();
        } else {
            CReportDestDlg dest(this);
            if (dest.ShowModal() == wxID_OK) slot = dest.Slot();
        }
        // Cancel (-1) or any slot outside 0..kSlots-1 returns before closing, so this dialog stays
        // open for another pick.
        if (slot < 0 || slot >= CReportDestDlg::kSlots) return false;
        kind = ReportSlotKind(slot);
    }
    // The transfer below runs inside this OK handler, after this dialog has been ended or hidden.
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
    TransferRequest request;
    request.kind = kind;
    request.direction = TransferDirection::Pull;
    request.controllerAddress = address_;
    request.session = session_;
    // Every pull started from this dialog leaves doNotOpen false.
    request.doNotOpen = false;
    // With no runner, the dialog still closes and reports success, but nothing is transferred.
    if (runner_) runner_->RunTransfer(request);
    return true;
}

void CFileDownloadDlg::OnOK(wxCommandEvent&) { Accept(); }

}  // namespace ferrolyn
