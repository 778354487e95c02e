#pragma once
#include <wx/dialog.h>

#include "shell/AboutCounter.h"

class wxStaticText;

namespace ferrolyn {

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
    // The icon's click, also called directly by tests.
    void OnIconClick();
    wxStaticText* CounterText() const { return counterText_; }

private:
    void ShowCounter();
    AboutCounter counter_;
    wxStaticText* counterText_ = nullptr;
};

}  // namespace ferrolyn
