/*
 * Builds and runs the modal dialog that edits one equation line; the caller calls SetLine, then
 * shows the dialog, then reads Line() after OK. The working state lives in line_, expression_ and
 * preview_. ReadControls copies the widgets into that state, StoreExpression normalizes the
 * expression for the current target, ValidateLine recomputes the preview and, for a valid
 * non-comment line, the canonical expression, and FillControls writes the state back. Each event
 * handler runs part or all of this read, normalize, validate, fill cycle. OK closes the dialog
 * only once Accept has passed both the index check and the expression check.
 */
#include "equations/ui/CEquationDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "equations/EquationEdit.h"
#include "equations/EquationParser.h"
#include "equations/EquationTargetText.h"
#include "platform/ui/WxText.h"
#include "reports/ReportEditRules.h"
#include "reports/ui/CReportParamBrowseDlg.h"
#include "base/Messages.h"
#include "base/ui/DialogHelp.h"

namespace ferrolyn {

namespace {

enum ControlId : int {
    kTargetCombo = 2001,
    kIndexEdit = 2002,
    kExpressionEdit = 2003,
    kHelpButton = 2006,
    kRegisterButton = 2029,
    kPreviewStatic = 2038,
    kDisableCheck = 2040,
};


// A position in the text as the edit counts it (characters, not bytes).
long EditPosition(const std::string& text, std::size_t byteOffset) {
    // The UTF-8 prefix up to the byte offset, clamped to the text's end, is counted in wx
    // characters, so a byte offset from the parser lands on the right caret. In "é+x", byte offset
    // 2 gives edit position 1.
    return static_cast<long>(ToWx(text.substr(0, std::min(byteOffset, text.size()))).length());
}

}  // namespace

CEquationDlg::CEquationDlg(wxWindow* parent, const EquationSet& set, const Dictionary& dictionary,
                           const DataItemChoice& items)
    : wxDialog(parent, wxID_ANY, "Edit Equation Line"), set_(set), dictionary_(dictionary), items_(items) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    top->Add(new wxStaticText(this, wxID_STATIC, "With the result in this line, set the following:"), 0,
             wxLEFT | wxRIGHT | wxTOP, 10);
    auto* targetRow = new wxBoxSizer(wxHORIZONTAL);
    target_ = new wxChoice(this, kTargetCombo);
    // There is one entry per target number from 0 upward, so the choice's selection index equals
    // line_.target; ReadControls and FillControls both rely on this.
    for (int t = 0; t < kTargetCount; ++t) target_->Append(ToWx(EquationTargetText(t)));
    targetRow->Add(target_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    index_ = new wxTextCtrl(this, kIndexEdit, wxString(), wxDefaultPosition, wxSize(60, -1));
    targetRow->Add(index_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    disable_ = new wxCheckBox(this, kDisableCheck, "Disable");
    targetRow->Add(disable_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(targetRow, 0, wxEXPAND | wxALL, 10);

    top->Add(new wxStaticText(this, wxID_STATIC, "Use this expression to calculate the result:"), 0,
             wxLEFT | wxRIGHT, 10);
    expressionCtrl_ = new wxTextCtrl(this, kExpressionEdit, wxString(), wxDefaultPosition, wxSize(560, -1));
    top->Add(expressionCtrl_, 0, wxEXPAND | wxALL, 10);
    previewCtrl_ = new wxStaticText(this, kPreviewStatic, wxString(), wxDefaultPosition, wxSize(560, 40),
                                    wxST_NO_AUTORESIZE);
    top->Add(previewCtrl_, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    // The calculator: digits and comparisons, then the word operators.
    auto* pad = new wxGridSizer(7, 4, 4);
    for (const EquationButton& b : EquationCalculatorButtons) {
        auto* button = new wxButton(this, b.id, b.caption, wxDefaultPosition, wxSize(64, -1));
        pad->Add(button, 0, wxEXPAND);
        // Each calculator button is bound under its own id and forwards only that id; PressButton
        // looks the caption up again.
        Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) { PressButton(id); }, b.id);
    }
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(pad, 0, wxRIGHT, 16);
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, kRegisterButton, "@&Register..."), 0, wxEXPAND);
    middle->Add(side, 0);
    top->Add(middle, 0, wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    // Enter in the expression is OK, as in any dialog.
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kHelpButton, "&Help"), 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    SetHelpText("410");
    CentreOnParent();

    // OnOK does not skip the event, so the dialog's default OK handling never runs, and the dialog
    // closes only through EndModal after Accept succeeds.
    Bind(wxEVT_BUTTON, &CEquationDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnTargetChanged(); }, kTargetCombo);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRegisterButton(); }, kRegisterButton);
    index_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // Skip lets the control's own focus-loss handling still run.
        e.Skip();
        // After the focus has settled: the refill must not fight the change.
        CallAfter([this] { OnIndexLeft(); });
    });
    BindHelpButton(*this, kHelpButton);
}

void CEquationDlg::SetLine(const CEquation& line) {
    line_ = line;
    expression_ = line_.GetExpressionText();
    preview_ = line_.displayText;
    // Validating before filling means the dialog opens showing the fresh preview and, for a valid
    // line, the canonical text rather than the stored one.
    ValidateLine();
    FillControls();
    // Here the index edit is enabled by EquationIndexEditable; a target newly chosen in the list
    // uses EquationIndexEditableOnChoice instead.
    index_->Enable(EquationIndexEditable(line_.target));
    expressionCtrl_->SetFocus();
    // With the whole text selected, typing replaces it; PressButton has to undo this selection
    // after it moves the focus.
    expressionCtrl_->SelectAll();
}

// The normalization depends on line_.target, so the target must already have been read from the
// controls.
void CEquationDlg::StoreExpression() { expression_ = NormalizeExpression(expression_, line_.target); }

bool CEquationDlg::ValidateLine() {
    // The call is qualified because the unqualified name would resolve to this member and recurse.
    const LineValidation v = ferrolyn::ValidateLine(line_, expression_, set_, dictionary_);
    preview_ = v.preview;
    // The canonical text of a valid line; a comment stays as typed.
    if (v.valid && !line_.IsComment()) expression_ = v.expression;
    return v.valid;
}

void CEquationDlg::ReadControls() {
    // With no selection (wxNOT_FOUND), the previous target is kept.
    const int target = target_->GetSelection();
    if (target != wxNOT_FOUND) line_.target = target;
    // The index text is parsed by ReadIndexText and narrowed to the line's 16-bit index; the range
    // check happens only in Accept.
    line_.index = static_cast<std::int16_t>(ReadIndexText(ToUtf8(index_->GetValue())));
    line_.disabled = disable_->GetValue() ? 1 : 0;
    // The typed text replaces expression_ as is; callers follow with StoreExpression where
    // normalization is needed.
    expression_ = ToUtf8(expressionCtrl_->GetValue());
}

void CEquationDlg::FillControls() {
    // A target outside the list's range shows no selection.
    target_->SetSelection(line_.target >= 0 && line_.target < kTargetCount ? line_.target : wxNOT_FOUND);
    // ChangeValue, unlike SetValue, raises no text event while the controls are being filled.
    index_->ChangeValue(wxString::Format("%d", static_cast<int>(line_.index)));
    disable_->SetValue(line_.disabled != 0);
    previewCtrl_->SetLabelText(ToWx(preview_));
    // Rewriting an unchanged text would move the caret to its start.
    if (expressionCtrl_->GetValue() != ToWx(expression_)) expressionCtrl_->ChangeValue(ToWx(expression_));
}

bool CEquationDlg::Accept() {
    ReadControls();
    const int limit = EquationIndexLimit(line_.target);
    // A limit of 0 or less means the target has no index check; otherwise the index must lie in
    // 1..limit, so with a limit of 8 an index of 0 or 9 is refused.
    if (limit > 0 && (line_.index < 1 || line_.index > limit)) {
        ShowPlainMessage(InvalidOffsetText(limit));
        index_->SetFocus();
        return false;
    }
    StoreExpression();
    // The normalized text is copied here because the error path shows it and selects within it,
    // not within a canonical form.
    const std::string typed = expression_;
    const LineValidation v = ferrolyn::ValidateLine(line_, typed, set_, dictionary_);
    preview_ = v.preview;
    if (!v.valid) {
        // The normalized text, with the token where the parse stopped
        // selected, so the user sees what to mend.
        previewCtrl_->SetLabelText(ToWx(preview_));
        expressionCtrl_->ChangeValue(ToWx(typed));
        expressionCtrl_->SetFocus();
        // The outcome's offset and length are byte counts into typed, and both ends are converted
        // to character positions.
        expressionCtrl_->SetSelection(EditPosition(typed, v.outcome.offset),
                                      EditPosition(typed, v.outcome.offset + v.outcome.length));
        return false;
    }
    // On success the canonical text replaces the typed one, as ValidateLine does, and FillControls
    // shows it before the dialog ends.
    if (!line_.IsComment()) expression_ = v.expression;
    FillControls();
    return true;
}

void CEquationDlg::OnOK(wxCommandEvent&) {
    if (Accept()) EndModal(wxID_OK);
}

void CEquationDlg::OnTargetChanged() {
    ReadControls();
    // The index is reset to the new target's default before validation, so an index left from the
    // previous target is never checked against the new one.
    line_.index = static_cast<std::int16_t>(EquationIndexForTarget(line_.target));
    StoreExpression();
    ValidateLine();
    FillControls();
    index_->Enable(EquationIndexEditableOnChoice(line_.target));
}

void CEquationDlg::OnIndexLeft() {
    // The old index is kept so that leaving the edit without changing it skips revalidation and
    // refilling.
    const std::int16_t before = line_.index;
    ReadControls();
    if (line_.index == before) return;
    ValidateLine();
    FillControls();
}

void CEquationDlg::PressButton(int id) {
    // The button table is searched by id, and an id not in it does nothing.
    for (const EquationButton& b : EquationCalculatorButtons) {
        if (b.id != id) continue;
        // WriteText replaces the current selection, or inserts at the caret when nothing is
        // selected.
        expressionCtrl_->WriteText(b.caption);
        // The caret after the inserted caption is read before the focus moves, because focusing
        // selects the whole text.
        const long caret = expressionCtrl_->GetInsertionPoint();
        expression_ = ToUtf8(expressionCtrl_->GetValue());
        // Focus selects the whole text here; the next button must add to
        // it, not replace it.
        expressionCtrl_->SetFocus();
        expressionCtrl_->SetSelection(caret, caret);
        // expression_ now equals the control's text, so FillControls does not rewrite it and the
        // caret set above stays where it is.
        FillControls();
        return;
    }
}

void CEquationDlg::OnRegisterButton() {
    CReportParamBrowseDlg browser(this, items_, dictionary_, nullptr);
    const int answer = runBrowser ? runBrowser(browser) : browser.ShowModal();
    // Cancel, or OK with no item chosen, leaves the expression unchanged.
    if (answer != wxID_OK || !browser.Selected()) return;
    InsertRegister(*browser.Selected(), browser.Row(), browser.Product());
}

void CEquationDlg::InsertRegister(const ColumnInfo& column, int row, int product) {
    // The reference text goes in at the caret, replacing any selection, and the full read,
    // normalize, validate, fill cycle then runs on the result.
    expressionCtrl_->WriteText(
        ToWx(EquationRegisterText(ParameterReference(RegisterOf(column, row, product), dictionary_))));
    ReadControls();
    StoreExpression();
    ValidateLine();
    FillControls();
}

}  // namespace ferrolyn
