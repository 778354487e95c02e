#pragma once
// "Edit Equation Line": one line's target and index, its expression and
// its disabled flag, with calculator buttons, a button that puts in a
// reference to a configuration parameter, and a preview of the line as it
// will be listed (or of why it is refused). The caller sets the line, runs
// the dialog and reads the line back on OK.
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "equations/EquationLine.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace ferrolyn {

class CReportParamBrowseDlg;
class Dictionary;
class EquationSet;
struct ColumnInfo;
struct DataItemChoice;

class CEquationDlg : public wxDialog {
public:
    // set: the equation set the line is edited for, which answers whether a
    // temporary is defined; items: the data items "@Register..." offers. All
    // outlive the dialog.
    CEquationDlg(wxWindow* parent, const EquationSet& set, const Dictionary& dictionary, const DataItemChoice& items);

    // The line to edit; its expression text starts the expression.
    void SetLine(const CEquation& line);
    const CEquation& Line() const { return line_; }
    const std::string& Expression() const { return expression_; }
    const std::string& Preview() const { return preview_; }

    // Normalizes the expression as typed.
    void StoreExpression();
    // Validates the line from the expression; the preview then shows the
    // line as listed, or the error. True when valid.
    bool ValidateLine();

    // OK's work: the index check, then the expression check; a refusal keeps
    // the dialog open (false).
    bool Accept();
    // A new target chosen in the list: its index, then a new validation.
    void OnTargetChanged();
    // The index edit left: a changed index is validated.
    void OnIndexLeft();
    // A calculator button: its caption replaces the expression's selection.
    void PressButton(int id);
    // "@Register...": the data-item dialog; the chosen item's reference
    // replaces the expression's selection and the line is validated.
    void OnRegisterButton();
    void InsertRegister(const ColumnInfo& column, int row, int product);
    // Tests answer the data-item dialog here instead of running it.
    std::function<int(CReportParamBrowseDlg&)> runBrowser;

    wxChoice* TargetCtrl() const { return target_; }
    wxTextCtrl* IndexCtrl() const { return index_; }
    wxTextCtrl* ExpressionCtrl() const { return expressionCtrl_; }
    wxCheckBox* DisableCtrl() const { return disable_; }
    wxStaticText* PreviewCtrl() const { return previewCtrl_; }

private:
    // Reads the controls into the line and the expression.
    void ReadControls();
    void FillControls();
    void OnOK(wxCommandEvent& event);

    const EquationSet& set_;
    const Dictionary& dictionary_;
    const DataItemChoice& items_;
    CEquation line_;
    std::string expression_;
    std::string preview_;

    wxChoice* target_ = nullptr;
    wxTextCtrl* index_ = nullptr;
    wxTextCtrl* expressionCtrl_ = nullptr;
    wxCheckBox* disable_ = nullptr;
    wxStaticText* previewCtrl_ = nullptr;
};

}  // namespace ferrolyn
