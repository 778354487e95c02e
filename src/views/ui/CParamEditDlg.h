#pragma once
// The modal dialogs in which the user enters one parameter's new value and
// security level: numbers, texts and enumerations (CParamEditDlg) and IPv4
// addresses (CParamEditIPDlg). They never touch the document themselves: the
// caller fills the fields, runs the dialog and reads them back.
#include <wx/dialog.h>

#include <array>
#include <functional>

#include "views/ParamEdit.h"

class wxButton;
class wxChoice;
class wxClipboardTextEvent;
class wxKeyEvent;
class wxInitDialogEvent;
class wxStaticText;
class wxTextCtrl;
class wxBoxSizer;

namespace ferrolyn {

class CParam;

class CParamEditDlg : public wxDialog {
public:
    CParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields);

    const EditFields& Fields() const { return fields_; }
    const CParam& Param() const { return param_; }
    // The context id the Help button asked for last (0: none).
    int LastHelpContext() const { return lastHelpContext_; }
    // What the Help button shows: the caller's help for the parameter.
    void SetHelpAction(std::function<void()> action) { helpAction_ = std::move(action); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // Controls, for the caller and for tests (null where a dialog has none).
    wxTextCtrl* CurrentCtrl() const { return current_; }
    wxTextCtrl* NewCtrl() const { return newValue_; }
    wxChoice* EnumCtrl() const { return enumChoice_; }
    wxChoice* LevelCtrl() const { return level_; }
    // The default button, which Enter presses.
    wxButton* OkButton() const;
    // The control that has the focus when the dialog opens (the new value).
    wxWindow* InitialFocus() const { return initialFocus_; }
    // OK as a click or Enter gives it: checks the fields, and ends the
    // dialog only when they pass.
    void PressOk();

protected:
    // Derived dialogs build their own value part.
    struct NoValueControls {};
    CParamEditDlg(wxWindow* parent, const CParam& param, EditFields fields, NoValueControls);
    // Title, help and range texts, the level list and the buttons around body.
    void BuildFrame(wxBoxSizer* body, bool withRange);
    // The level list to and from fields_.level.
    void LevelToWindow();
    void LevelFromWindow();
    // Focus on a value control, its text selected.
    void FocusValue(wxWindow* control);
    // Enter in a field presses OK.
    void AcceptOnEnter(wxTextCtrl* field);

    const CParam& param_;
    EditFields fields_;

private:
    void BuildValueControls(wxBoxSizer* body);
    void OnHelp(wxCommandEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);

    wxTextCtrl* current_ = nullptr;
    wxTextCtrl* newValue_ = nullptr;
    wxChoice* enumChoice_ = nullptr;
    wxChoice* level_ = nullptr;
    wxWindow* initialFocus_ = nullptr;
    int lastHelpContext_ = 0;
    std::function<void()> helpAction_;
};

class CParamEditIPDlg : public CParamEditDlg {
public:
    CParamEditIPDlg(wxWindow* parent, const CParam& param, EditFields fields);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxTextCtrl* CurrentField(int i) const { return current_[static_cast<size_t>(i)]; }
    wxTextCtrl* NewField(int i) const { return new_[static_cast<size_t>(i)]; }

private:
    void OnOctetChar(int field, wxKeyEvent& key);
    void OnOctetPaste(int field, wxClipboardTextEvent& paste);

    std::array<wxTextCtrl*, 4> current_{};
    std::array<wxTextCtrl*, 4> new_{};
};

}  // namespace ferrolyn
