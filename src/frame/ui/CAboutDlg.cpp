#include "frame/ui/CAboutDlg.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/button.h>

#include "Version.h"
#include "platform/ui/WxText.h"
#include "base/CommLog.h"
#include "base/ui/ThemeArt.h"

namespace ferrolyn {
namespace {

// The program's own icon, as on its window and in the desktop's menu.
wxBitmap ProductIcon() { return ProgramBitmap(48); }

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ToWx("About Ferrolyn for Tarnwick\u00AE IV")),
      counter_(CommLog::Instance().LoggingOn(), [] { OpenLogFile(); }) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* icon = new wxStaticBitmap(this, 1025, ProductIcon());
    icon->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnIconClick(); });
    row->Add(icon, 0, wxALL, 10);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(this, wxID_ANY, ToWx("Ferrolyn for Tarnwick\u00AE IV")), 0, wxBOTTOM, 4);
    texts->Add(new wxStaticText(this, wxID_ANY, "Version " FERROLYN_VERSION_TEXT), 0, wxBOTTOM, 4);
    counterText_ = new wxStaticText(this, 1024, "0");
    counterText_->Hide();
    texts->Add(counterText_, 0, wxBOTTOM, 4);
    row->Add(texts, 1, wxALL, 10);
    top->Add(row, 1, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->AddButton(ok);
    buttons->Realize();
    ok->SetDefault();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    FitTitle();
    ShowCounter();
    // Sized after it was made: without a place of its own it would come up
    // where the toolkit last put it, the screen's corner.
    CentreOnParent();
}

void CAboutDlg::FitTitle() {
    // The window manager writes the title in bold in the title bar, beside
    // the window's icon and its buttons: the box is at least that wide, or
    // the title is cut short.
    int width = 0, height = 0;
    const wxFont bold = GetFont().Bold();
    GetTextExtent(GetTitle(), &width, &height, nullptr, nullptr, &bold);
    const int wanted = width + kTitleBarRoom;
    if (GetSize().x < wanted) {
        SetMinSize(wxSize(wanted, GetMinSize().y));
        SetSize(wxSize(wanted, GetSize().y));
    }
}

void CAboutDlg::ShowCounter() {
    if (counter_.Visible()) {
        counterText_->SetLabel(ToWx(counter_.Text()));
        counterText_->Show();
        Layout();
        GetSizer()->Fit(this);
        FitTitle();
    }
}

void CAboutDlg::OnIconClick() {
    counter_.Click();
    ShowCounter();
}

}  // namespace ferrolyn
