// The floor the program's start-up is measured against: a wx program that
// shows a frame with a ribbon (a page, a panel, a few buttons) and closes
// it from the running event loop, as the program's "-close" does.
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

class MinimalRibbonApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Minimal", wxDefaultPosition, wxSize(1000, 700));
        auto* ribbon = new wxRibbonBar(frame);
        auto* page = new wxRibbonPage(ribbon, wxID_ANY, "Home");
        auto* panel = new wxRibbonPanel(page, wxID_ANY, "File");
        auto* buttons = new wxRibbonButtonBar(panel);
        const wxBitmap bitmap = wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, wxSize(32, 32));
        for (int i = 0; i < 6; ++i) buttons->AddButton(wxID_HIGHEST + 1 + i, wxString::Format("Command %d", i), bitmap);
        ribbon->Realize();
        frame->Show();
        SetTopWindow(frame);
        CallAfter([frame] { frame->Close(); });
        return true;
    }
};

wxIMPLEMENT_APP(MinimalRibbonApp);
