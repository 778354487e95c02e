#pragma once
// "Edit Database Record": one card's raw card data, PIN and three free
// fields, each checked before the dialog closes with OK. The caller fills
// the fields, runs the dialog and reads them back.
#include <wx/dialog.h>

#include <functional>
#include <string>

class wxTextCtrl;

namespace ferrolyn {

class CHIDFormatDlg;

class CDriverDBEditDlg : public wxDialog {
public:
    struct Fields {
        std::string cardData;
        int pin = 0;
        std::string field1;
        std::string field2;
        std::string field3;
    };

    // font: set on the raw card data (the default font when not ok).
    CDriverDBEditDlg(wxWindow* parent, Fields fields, const wxFont& font = wxFont());

    const Fields& GetFields() const { return fields_; }

    // OK's work: the record length, then each field's check; a refusal is
    // shown and keeps the dialog open (false).
    bool Accept();
    // "< Enter in HID Format...": the HID dialog on the current card data
    // ("002070000" when empty); on its OK the card data is replaced.
    void EnterHidFormat();
    // Tests answer the HID dialog here instead of running it.
    std::function<int(CHIDFormatDlg&)> runHidDialog;

    wxTextCtrl* CardDataCtrl() const { return cardData_; }
    wxTextCtrl* PinCtrl() const { return pin_; }
    wxTextCtrl* Field1Ctrl() const { return field1_; }
    wxTextCtrl* Field2Ctrl() const { return field2_; }
    wxTextCtrl* Field3Ctrl() const { return field3_; }

private:
    void OnOK(wxCommandEvent& event);
    bool Refuse(const std::string& text, wxTextCtrl* ctrl);

    Fields fields_;
    wxTextCtrl* cardData_ = nullptr;
    wxTextCtrl* pin_ = nullptr;
    wxTextCtrl* field1_ = nullptr;
    wxTextCtrl* field2_ = nullptr;
    wxTextCtrl* field3_ = nullptr;
};

}  // namespace ferrolyn
