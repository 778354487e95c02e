#pragma once
#include <wx/dialog.h>

#include "base/AboutCounter.h"

class wxStaticText;

namespace ferrolyn {

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
    // The icon's click, also called directly by tests.
    void OnIconClick();
    wxStaticText* CounterText() const { return counterText_; }

private:
    // What a title bar holds beside the title: the icon, the buttons and
    // their margins.
    static constexpr int kTitleBarRoom = 130;
    void ShowCounter();
    void FitTitle();
    AboutCounter counter_;
    wxStaticText* counterText_ = nullptr;
};

}  // namespace ferrolyn
