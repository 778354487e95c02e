#pragma once
// The window of an equation set: one row per line, in the document's
// order, showing each line as the controller will take it ("?" for one that
// does not validate). Carries the line commands, the set's options, saving
// (also of converted ".EQX" files) and printing.
#include <wx/listctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/DataItemChoice.h"
#include "document/ui/CAuxView.h"

namespace ferrolyn {

class CEquation;
class CEquationDlg;
class CEquationDoc;
class CEquationOptionsDlg;

// The hint of a refresh that concerns one row: its line's text is renewed,
// or the line is shown in a new row when the list has none for it.
class EquationRowHint : public wxObject {
public:
    explicit EquationRowHint(size_t row) : row(row) {}
    size_t row;
};

class CEquationView : public CAuxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    wxPrintout* OnCreatePrintout() override;

    CEquationDoc* GetDocument() const;
    wxListCtrl* List() const { return list_; }
    // The texts of the rows, top down.
    std::vector<std::string> RowTexts() const;
    std::optional<size_t> SelectedRow() const;
    // Selects, focuses and shows one row.
    void SelectRow(size_t row);

    // The commands.
    void OnInsert();
    void OnEditLine();
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnMoveUp();
    void OnMoveDown();
    void OnDocOptions();

    // Tests answer these here instead of the modal windows.
    std::function<int(CEquationDlg&)> runLineDialog;
    std::function<int(CEquationOptionsDlg&)> runOptionsDialog;

private:
    void OnCommand(wxCommandEvent& event);
    void UpdateCommand(wxUpdateUIEvent& event);
    // Runs the line dialog on the line; true on OK, the line then edited.
    bool EditInDialog(CEquation& line);
    // Adds the line after the selection in the document and the list.
    void AddLine(CEquation line, const std::string& text);
    void RemoveSelected();
    void Move(bool up);

    wxListCtrl* list_ = nullptr;
    // The data items every line dialog offers, built once.
    DataItemChoice items_;

    wxDECLARE_DYNAMIC_CLASS(CEquationView);
};

}  // namespace ferrolyn
