#pragma once
// "HID Card Data Encoding": the raw card data of a 26-bit HID card made from
// a facility code and a card number; the header with its parity bit is
// computed and only shown.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace ferrolyn {

class CHIDFormatDlg : public wxDialog {
public:
    // cardData: the raw card data the dialog opens on.
    CHIDFormatDlg(wxWindow* parent, const std::string& cardData, const wxFont& font = wxFont());

    // After OK: the encoded card data.
    const std::string& CardData() const { return cardData_; }
    int Header() const { return header_; }
    int Facility() const { return facility_; }
    int Card() const { return card_; }

    // OK's work: the range checks, then the encoding. A field outside its
    // range is refused with a message and keeps the focus, and the dialog
    // stays open (false).
    bool Accept();

    wxTextCtrl* HeaderCtrl() const { return headerCtrl_; }
    wxTextCtrl* FacilityCtrl() const { return facilityCtrl_; }
    wxTextCtrl* CardCtrl() const { return cardCtrl_; }

private:
    void OnOK(wxCommandEvent& event);
    bool Refuse(const std::string& text, wxTextCtrl* field);

    std::string cardData_;
    int header_ = 2;
    int facility_ = 0;
    int card_ = 0;
    wxTextCtrl* headerCtrl_ = nullptr;
    wxTextCtrl* facilityCtrl_ = nullptr;
    wxTextCtrl* cardCtrl_ = nullptr;
};

}  // namespace ferrolyn
