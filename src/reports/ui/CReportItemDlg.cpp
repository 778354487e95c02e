/*
 * Builds and runs the two report item dialogs. CReportItemDlg keeps fields_, the values it hands
 * back, and preview_, an ItemPreview that kind, register and advanced choices change and whose
 * Update refreshes the shown caption, format and register name. The typed place, kind, register
 * and formats reach fields_ only in Accept, while the advanced dialog's reference, condition and
 * offset reach it as soon as that dialog's OK is taken. The advanced dialog edits a copy of the
 * fields. The browse and advanced dialogs run through runBrowseDialog and runAdvancedDialog when
 * those are set, and modally otherwise.
 */
#include "reports/ui/CReportItemDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "model/ColumnInfo.h"
#include "model/Dictionary.h"
#include "platform/NumberParse.h"
#include "platform/ui/WxText.h"
#include "reports/ControllerReport.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "base/Messages.h"
#include "base/ui/DialogHelp.h"
#include "base/ui/DialogKeys.h"

namespace ferrolyn {
namespace {

std::string Text(const wxTextCtrl* ctrl) { return ToUtf8(ctrl->GetValue()); }

// One label and its control make one row of a two-column grid; the control gets proportion 1 and
// expands.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

// The framework's range check of an integer field.
bool ReadRange(const std::string& text, int low, int high, int& value) {
    // value is set even on failure: 0 for text that is not a number, or the parsed number when it
    // is out of range. With low 1, high 60 and "75", value is 75 and the message names 1 and 60.
    const std::optional<int> number = ParseNumber<int>(text);
    value = number.value_or(0);
    if (!number) {
        ShowMessage("Please enter an integer.");
        return false;
    }
    if (value < low || value > high) {
        ShowMessage("Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".");
        return false;
    }
    return true;
}

// The data-item dialog for a register; true with the new register and
// column after OK with a column chosen.
bool BrowseRegister(wxWindow* parent, const DataItemChoice& choice, const Dictionary& dictionary,
                    const ColumnInfo*& column, uint32_t& registerId, bool referenceRow,
                    const std::function<int(CReportParamBrowseDlg&)>& run) {
    // For an existing column the current register is split into row and product, so the browser
    // opens at them; with no column it opens at row 1, product 1.
    RegisterInstance at;
    if (column) at = InstanceOf(*column, registerId);
    CReportParamBrowseDlg dlg(parent, choice, dictionary, column, column ? at.row : 1, column ? at.product : 1, false,
                              true);
    const int answer = run ? run(dlg) : dlg.ShowModal();
    // Anything but OK, or OK with nothing selected, leaves column and registerId unchanged.
    if (answer != wxID_OK || !dlg.Selected()) return false;
    column = dlg.Selected();
    int row = dlg.Row();
    // A column with no rows takes no instance, so its row is forced to 0.
    if (column->maxRows == 0) row = 0;
    // A reference always names an instance, but for a column the report
    // file stores without one: that instance would come back as 0.
    if (referenceRow && row == 0 && column->maxRows != 0 && !ReportStoresNoInstance(*column, dictionary)) row = 1;
    // The register is rebuilt from the chosen column, row and product; column already points at
    // the new choice.
    registerId = RegisterOf(*column, row, dlg.Product());
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

CReportItemAdvancedDlg::CReportItemAdvancedDlg(wxWindow* parent, const DataItemChoice& choice,
                                               const Dictionary& dictionary, const ReportItemFields& fields)
    : wxDialog(parent, wxID_ANY, "Advanced Report Item Options"), choice_(choice), dictionary_(dictionary),
      fields_(fields) {
    // Lays out the reference name with its Change button, the restrictions, the alternate format
    // and the offset box, then loads them from fields_.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto* refRow = new wxBoxSizer(wxHORIZONTAL);
    referenceName_ = new wxTextCtrl(this, 1005, wxString(), wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    refRow->Add(referenceName_, 1, wxEXPAND | wxRIGHT, 6);
    auto* change = new wxButton(this, 1021, "Change");
    refRow->Add(change);
    grid->Add(new wxStaticText(this, wxID_ANY, "Reference Register:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(refRow, 1, wxEXPAND);
    condition_ = new wxChoice(this, 1031);
    // Names are appended up to the first empty one.
    for (const std::string& name : PrintConditionNames) {
        if (name.empty()) break;
        condition_->Append(ToWx(name));
    }
    AddRow(this, grid, "Restrictions:", condition_);
    format_ = new wxTextCtrl(this, 1014, ToWx(fields_.alternateFormat), wxDefaultPosition, wxSize(120, -1));
    format_->SetMaxLength(kElementTextSize - 1);
    AddRow(this, grid, "Alternate Format:", format_);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    offset_ = new wxCheckBox(this, 1032, "Use reference register's value for the offset for this item");
    top->Add(offset_, 0, wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, condition_);
    BindHelpButton(*this, wxID_HELP);

    // A stored condition outside 0 to 8 shows as the first restriction.
    condition_->SetSelection(fields_.printCondition >= 0 && fields_.printCondition < 9 ? fields_.printCondition : 0);
    offset_->SetValue(fields_.offsetFlag);
    // Text items take no alternate format, so the field is disabled for them.
    format_->Enable(fields_.kind != kReportText);
    // Runs after the offset box is set, since it may clear and disable that box again.
    ShowReference();

    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangeReference(); });
    // OK closes the dialog only when Accept passes; otherwise the message is shown and the dialog
    // stays open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (Accept()) EndModal(wxID_OK); }, wxID_OK);
}

void CReportItemAdvancedDlg::ShowReference() {
    const ColumnInfo* ref = fields_.referenceInfo;
    // With no reference, the stored register is reset to 0 and the offset option is cleared and
    // disabled.
    if (!ref) {
        referenceName_->ChangeValue("<none>");
        fields_.reference = 0;
        offset_->SetValue(false);
        offset_->Enable(false);
        return;
    }
    std::string name = ref->displayName;
    // A column with rows shows its instance from the reference's low byte: a low byte of 3 shows
    // as the name followed by (3).
    if (ref->maxRows != 0) name += "(" + std::to_string(fields_.reference & 0xFF) + ")";
    referenceName_->ChangeValue(ToWx(name));
    // OffsetAllowed decides from the item's column and the reference; when it refuses, an earlier
    // tick is cleared.
    const bool allowed = OffsetAllowed(fields_.column_, ref);
    offset_->Enable(allowed);
    if (!allowed) offset_->SetValue(false);
}

void CReportItemAdvancedDlg::ChangeReference() {
    // The true argument marks a reference, so a row of 0 becomes 1 unless the report file stores
    // that column without an instance.
    if (BrowseRegister(this, choice_, dictionary_, fields_.referenceInfo, fields_.reference, true, runBrowseDialog))
        ShowReference();
}

bool CReportItemAdvancedDlg::Accept() {
    // With nothing selected the condition is taken as 0.
    const int condition = condition_->GetSelection() < 0 ? 0 : condition_->GetSelection();
    const bool offset = offset_->GetValue();
    const std::string format = Text(format_);
    // The format check runs first and the advanced-option check only when it passes, so one
    // message is shown; fields_ changes only when both pass.
    std::string refusal = ValidateReportFormat(fields_.kind, fields_.column_, format);
    if (refusal.empty()) refusal = CheckAdvancedOptions(offset, condition, fields_.column_, fields_.referenceInfo);
    if (!refusal.empty()) {
        ShowMessage(refusal);
        return false;
    }
    fields_.printCondition = condition;
    fields_.offsetFlag = offset;
    fields_.alternateFormat = format;
    return true;
}

// ---------------------------------------------------------------------------

CReportItemDlg::CReportItemDlg(wxWindow* parent, const DataItemChoice& choice, const Dictionary& dictionary,
                               const ReportLayout& layout, const CacheItem* self, const ReportItemFields& fields)
    : wxDialog(parent, wxID_ANY, "Edit Report Item"), choice_(choice), dictionary_(dictionary), layout_(layout),
      self_(self), fields_(fields) {
    // Lays out kind, data item with Change, caption, a read-only format, line and column, then the
    // Advanced, OK, Cancel and Help buttons.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    kind_ = new wxChoice(this, 1020);
    for (const std::string& name : ReportDataKindNames) {
        if (name.empty()) break;
        kind_->Append(ToWx(name));
    }
    AddRow(this, grid, "Item Type:", kind_);
    auto* regRow = new wxBoxSizer(wxHORIZONTAL);
    registerName_ = new wxTextCtrl(this, 1005, wxString(), wxDefaultPosition, wxSize(260, -1), wxTE_READONLY);
    regRow->Add(registerName_, 1, wxEXPAND | wxRIGHT, 6);
    change_ = new wxButton(this, 1021, "Change...");
    regRow->Add(change_);
    grid->Add(new wxStaticText(this, 109, "Data Item:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(regRow, 1, wxEXPAND);
    caption_ = new wxTextCtrl(this, 1022, wxString(), wxDefaultPosition, wxSize(300, -1));
    caption_->SetMaxLength(254);
    caption_->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)));
    AddRow(this, grid, "Item Value", caption_);
    format_ = new wxTextCtrl(this, 1014, wxString(), wxDefaultPosition, wxSize(120, -1));
    format_->Enable(false);
    AddRow(this, grid, "Format:", format_);
    auto* place = new wxBoxSizer(wxHORIZONTAL);
    // Line and column start at the item's stored place and are checked only in Accept.
    line_ = new wxTextCtrl(this, 1001, wxString::Format("%d", fields_.line), wxDefaultPosition, wxSize(70, -1));
    column_ = new wxTextCtrl(this, 1008, wxString::Format("%d", fields_.column), wxDefaultPosition, wxSize(70, -1));
    place->Add(new wxStaticText(this, wxID_ANY, "Line:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    place->Add(line_, 0, wxRIGHT, 12);
    place->Add(new wxStaticText(this, wxID_ANY, "Column:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    place->Add(column_);
    grid->AddSpacer(0);
    grid->Add(place);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    advanced_ = new wxButton(this, 1011, "Advanced...");
    buttons->Add(advanced_);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_HELP, "Help"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetDialogKeys(*this, kind_);
    BindHelpButton(*this, wxID_HELP);

    // preview_ starts from the item's own values; the dialog shows and changes these until Accept.
    preview_.kind = fields_.kind;
    preview_.column = fields_.column_;
    preview_.registerId = fields_.registerId;
    preview_.caption = fields_.caption;
    preview_.format = fields_.format;
    preview_.alternateFormat = fields_.alternateFormat;
    preview_.itemFormat = fields_.format;
    // A kind outside 0 to kReportText shows as a data value.
    kind_->SetSelection(fields_.kind >= 0 && fields_.kind <= kReportText ? fields_.kind : kReportDataValue);
    EnableForKind();
    // Called with false here, after the advanced dialog and in Accept; ChooseKind and
    // ChangeRegister, which change what the item shows, pass true.
    preview_.Update(false);
    Fill();

    kind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseKind(kind_->GetSelection()); });
    change_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangeRegister(); });
    advanced_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Advanced(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (Accept()) EndModal(wxID_OK); }, wxID_OK);
}

void CReportItemDlg::EnableForKind() {
    // Text items take a typed caption and other kinds a register through Change, so each side's
    // controls are disabled for the other.
    const bool text = preview_.kind == kReportText;
    caption_->Enable(text);
    change_->Enable(!text);
    registerName_->Enable(!text);
}

void CReportItemDlg::Fill() {
    // Only shows preview_; ChangeValue sends no text-change event, so filling triggers no
    // handlers.
    caption_->ChangeValue(ToWx(preview_.caption));
    format_->ChangeValue(ToWx(preview_.format));
    registerName_->ChangeValue(ToWx(preview_.registerName));
}

void CReportItemDlg::ChooseKind(int kind) {
    // A negative kind, as from an empty selection, is ignored.
    if (kind < 0) return;
    preview_.kind = kind;
    kind_->SetSelection(kind);
    EnableForKind();
    // A kind change clears the alternate format, as a register change does.
    preview_.alternateFormat.clear();
    preview_.Update(true);
    Fill();
}

void CReportItemDlg::ChangeRegister() {
    // A cancelled browse leaves preview_ as it was.
    if (!BrowseRegister(this, choice_, dictionary_, preview_.column, preview_.registerId, false, runBrowseDialog))
        return;
    preview_.alternateFormat.clear();
    preview_.Update(true);
    Fill();
}

void CReportItemDlg::Advanced() {
    // The advanced dialog gets the stored fields with the kind and column as now chosen, so its
    // checks see the item as edited.
    ReportItemFields advancedFields = fields_;
    advancedFields.kind = preview_.kind;
    advancedFields.column_ = preview_.column;
    advancedFields.alternateFormat = Text(format_);
    CReportItemAdvancedDlg dlg(this, choice_, dictionary_, advancedFields);
    const int answer = runAdvancedDialog ? runAdvancedDialog(dlg) : dlg.ShowModal();
    if (answer != wxID_OK) return;  // the item's own options stay
    const ReportItemFields& r = dlg.Fields();
    // Reference, condition and offset go straight into fields_; the alternate format goes to
    // preview_ and reaches fields_ only in Accept.
    fields_.reference = r.reference;
    fields_.referenceInfo = r.referenceInfo;
    fields_.printCondition = r.printCondition;
    fields_.offsetFlag = r.offsetFlag;
    preview_.alternateFormat = r.alternateFormat;
    preview_.Update(false);
    Fill();
}

bool CReportItemDlg::ReadPlace(int& line, int& column) {
    const ReportSize extent = layout_.GetExtent();
    return ReadRange(Text(line_), 1, extent.lines, line) && ReadRange(Text(column_), 1, extent.columns, column);
}

bool CReportItemDlg::Accept() {
    int line = 0, column = 0;
    if (!ReadPlace(line, column)) return false;
    std::string caption = Text(caption_);
    // For a text item the typed caption enters the preview before the checks run.
    if (preview_.kind == kReportText) preview_.caption = caption;
    // The new text's width is checked; the item changes only when OK holds.
    int width = 0;
    // Counts characters, not bytes, of the UTF-8 text by skipping continuation bytes (10xxxxxx):
    // "Größe" is 7 bytes but 5 wide.
    for (char c : caption)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    // self_ keeps the item's own place from counting as taken; the checks stop at the first
    // refusal.
    std::string refusal = CheckItemPlace(layout_, self_, line, column, width);
    if (refusal.empty()) refusal = ValidateReportFormat(preview_.kind, preview_.column, preview_.format);
    if (refusal.empty())
        refusal = CheckAdvancedOptions(fields_.offsetFlag, fields_.printCondition, preview_.column,
                                       fields_.referenceInfo);
    if (!refusal.empty()) {
        ShowMessage(refusal);
        return false;
    }
    // The preview is refreshed, and for a text item the typed caption set again after it so Update
    // cannot replace it, before all values are copied into fields_.
    preview_.Update(false);
    if (preview_.kind == kReportText) preview_.caption = caption;
    fields_.line = line;
    fields_.column = column;
    fields_.kind = preview_.kind;
    fields_.caption = preview_.caption;
    fields_.column_ = preview_.column;
    fields_.registerId = preview_.registerId;
    fields_.format = preview_.format;
    fields_.alternateFormat = preview_.alternateFormat;
    return true;
}

}  // namespace ferrolyn
