/*
 * Edits a report's title, page size, pages, form feed and character set on copies taken from the
 * layout, which itself is only read. Three radio buttons pick the default size, the wide size or
 * custom columns and lines, and pageChoice_ tracks which. Accept hands the typed numbers to
 * CheckReportOptions together with the layout and, only when they pass, stores the checked results
 * and the other controls' values in the copies.
 */
#include "reports/ui/CReportOptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/WxText.h"
#include "reports/ReportEditRules.h"
#include "base/Messages.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {
namespace {

wxString Number(int n) { return wxString::Format("%d", n); }

}  // namespace

CReportOptionsDlg::CReportOptionsDlg(wxWindow* parent, const ReportLayout& layout)
    : wxDialog(parent, wxID_ANY, "Report Options"), layout_(layout), title_(layout.Title()),
      pageSize_(layout.GetPageSize()), pages_(layout.GetPages()), formFeed_(layout.FormFeed()),
      characterSet_(layout.GetCharacterSet()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(new wxStaticText(this, wxID_ANY, "Report Title:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    title_ctrl_ = new wxTextCtrl(this, 1005, ToWx(title_), wxDefaultPosition, wxSize(300, -1));
    titleRow->Add(title_ctrl_, 1, wxEXPAND);
    top->Add(titleRow, 0, wxEXPAND | wxALL, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Page Size");
    wxWindow* boxWindow = box->GetStaticBox();
    // The radio buttons and fields of the page-size group are children of the box's own window, as
    // wxStaticBoxSizer expects.
    pageButtons_[0] = new wxRadioButton(boxWindow, 1091, "Default (80 columns x ~60 lines per page)",
                                        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    pageButtons_[1] = new wxRadioButton(boxWindow, 1092, "Wide (132 columns x ~60 lines per page)");
    pageButtons_[2] = new wxRadioButton(boxWindow, 1093, "Custom");
    for (wxRadioButton* b : pageButtons_) box->Add(b, 0, wxALL, 3);
    auto* sizeRow = new wxFlexGridSizer(2, 4, 6);
    sizeRow->Add(new wxStaticText(boxWindow, wxID_ANY, "Columns:"), 0, wxALIGN_CENTER_VERTICAL);
    columns_ = new wxTextCtrl(boxWindow, 1030, wxString(), wxDefaultPosition, wxSize(70, -1));
    sizeRow->Add(columns_);
    sizeRow->Add(new wxStaticText(boxWindow, wxID_ANY, "Lines per Page:"), 0, wxALIGN_CENTER_VERTICAL);
    lines_ = new wxTextCtrl(boxWindow, 1094, wxString(), wxDefaultPosition, wxSize(70, -1));
    sizeRow->Add(lines_);
    box->Add(sizeRow, 0, wxALL, 6);
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Number of Pages in Report:"), 0, wxALIGN_CENTER_VERTICAL);
    pagesCtrl_ = new wxTextCtrl(this, 1019, Number(pages_), wxDefaultPosition, wxSize(70, -1));
    grid->Add(pagesCtrl_);
    grid->Add(new wxStaticText(this, wxID_ANY, "End with Form Feed:"), 0, wxALIGN_CENTER_VERTICAL);
    formFeedBox_ = new wxCheckBox(this, 1032, wxString());
    formFeedBox_->SetValue(formFeed_);
    grid->Add(formFeedBox_);
    grid->Add(new wxStaticText(this, wxID_ANY, "Character Set:"), 0, wxALIGN_CENTER_VERTICAL);
    charset_ = new wxChoice(this, 1095);
    for (const std::string& name : ReportCharacterSetNames) charset_->Append(ToWx(name));
    // A character set outside the list's range shows as the first name.
    charset_->SetSelection(characterSet_ >= 0 && characterSet_ < static_cast<int>(ReportCharacterSetNames.size())
                               ? characterSet_
                               : 0);
    grid->Add(charset_);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, title_ctrl_);

    // A size equal to neither preset counts as custom: 100 x 66 selects Custom.
    pageChoice_ = pageSize_ == kDefaultPageSize ? 0 : pageSize_ == kWidePageSize ? 1 : 2;
    pageButtons_[pageChoice_]->SetValue(true);
    // Shows the current size and enables the two fields only for Custom.
    FillSize();

    for (int i = 0; i < 3; ++i)
        pageButtons_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ChoosePage(i); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (Accept()) EndModal(wxID_OK); }, wxID_OK);
}

void CReportOptionsDlg::FillSize() {
    columns_->ChangeValue(Number(pageSize_.columns));
    lines_->ChangeValue(Number(pageSize_.lines));
    columns_->Enable(pageChoice_ == 2);
    lines_->Enable(pageChoice_ == 2);
}

void CReportOptionsDlg::ChoosePage(int choice) {
    pageChoice_ = choice;
    pageButtons_[choice]->SetValue(true);
    // A preset replaces pageSize_ and refills the fields; Custom only enables them and keeps the
    // numbers shown, so the last preset's size is the starting point for editing.
    if (choice == 0) pageSize_ = kDefaultPageSize;
    if (choice == 1) pageSize_ = kWidePageSize;
    if (choice == 2) {
        columns_->Enable(true);
        lines_->Enable(true);
        return;
    }
    FillSize();
}

bool CReportOptionsDlg::Accept() {
    // The columns and lines fields are read even under a preset, since FillSize shows the preset's
    // numbers in them.
    const ReportOptionsCheck check =
        CheckReportOptions(layout_, ToUtf8(columns_->GetValue()), ToUtf8(lines_->GetValue()),
                           ToUtf8(pagesCtrl_->GetValue()));
    if (check.invalidField != ReportOptionsCheck::kNone) {
        // A field whose text does not read has it replaced by "Invalid", and the dialog stays open
        // with no message.
        wxTextCtrl* field = check.invalidField == ReportOptionsCheck::kColumns ? columns_
                            : check.invalidField == ReportOptionsCheck::kLines ? lines_
                                                                               : pagesCtrl_;
        field->ChangeValue("Invalid");
        return false;
    }
    // Numbers that read but break a rule are refused with a message instead.
    if (!check.message.empty()) {
        ShowMessage(check.message);
        return false;
    }
    // The copies change only here, so a refused OK leaves them as they were.
    title_ = ToUtf8(title_ctrl_->GetValue());
    pageSize_ = check.pageSize;
    pages_ = check.pages;
    formFeed_ = formFeedBox_->GetValue();
    // With no character set selected, 0 is kept.
    characterSet_ = charset_->GetSelection() < 0 ? 0 : charset_->GetSelection();
    return true;
}

}  // namespace ferrolyn
