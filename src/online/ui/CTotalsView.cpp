/*
 * Builds and runs the nonresettable totals window: three report lists for products, additives and
 * recipes, a status line, and Print and Close buttons. A TotalsReader does the reading through the
 * nested Host, which hands progress windows to the program's factory and, at each status change,
 * shows the status and refills all three lists from what has been read so far. OnInitialUpdate
 * sets up the columns once, then posts kReadCommand so that ReadTotals runs after the window is on
 * screen. The shared alive_ flag, cleared by the destructor, makes every posted call return
 * without touching a destroyed view. Printing copies the reader's current tables into a
 * CTotalsPrintout.
 */
#include "online/ui/CTotalsView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/ui/CFerrolynDoc.h"
#include "online/SessionTotalsHost.h"
#include "online/ui/CTotalsFrame.h"
#include "online/ui/CTotalsPrintout.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/Progress.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/PrintDialogs.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTotalsView, wxView);

namespace {

// Minimum column widths in device-independent pixels; AddColumns scales them with FromDIP and
// widens them further when the measured text needs more room.
constexpr int kNameWidth = 70;
constexpr int kTotalWidth = 72;


// Makes one column for each entry of table.columns: the first is left-aligned at nameWidth, every
// later one is right-aligned at totalWidth.
void AddColumns(wxListCtrl* list, const TotalsTable& table) {
    // Every column holds a refused read's text ("refused NO30") whole, and
    // the name column the longest row title ("Arm 6 Total:"), whatever the
    // desktop's font: cut short, the cell would hide which code came back.
    const int padding = list->FromDIP(12);
    const int refusedWidth = list->GetTextExtent("refused NO00").x + padding;
    const int nameWidth = std::max({list->FromDIP(kNameWidth), list->GetTextExtent("Arm 6 Total: ").x + padding,
                                    refusedWidth});
    const int totalWidth = std::max(list->FromDIP(kTotalWidth), refusedWidth);
    for (size_t c = 0; c < table.columns.size(); ++c)
        list->AppendColumn(ToWx(table.columns[c]), c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT,
                           c == 0 ? nameWidth : totalWidth);
}

// Rebuilds the whole list on every call, because the reader's tables grow stage by stage; Freeze
// and Thaw hold back redrawing until every row is in.
void Fill(wxListCtrl* list, const TotalsTable& table) {
    list->Freeze();
    list->DeleteAllItems();
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        // A row with no cells still gets an item with an empty name, so list positions stay equal
        // to table row indices.
        const long item = list->InsertItem(static_cast<long>(r), row.empty() ? wxString() : ToWx(row[0]));
        // Cells past the list's column count are dropped, so a row longer than table.columns shows
        // only as many cells as there are columns.
        for (size_t c = 1; c < row.size() && c < static_cast<size_t>(list->GetColumnCount()); ++c)
            list->SetItem(item, static_cast<int>(c), ToWx(row[c]));
    }
    list->Thaw();
}

}  // namespace

// The reading's host: the document half from the session, the window half here.
class CTotalsView::Host : public SessionTotalsHost {
public:
    Host(CTotalsView& view, ConfigSession& session, ProgressFactory progress)
        : SessionTotalsHost(session), view_(view), progress_(std::move(progress)) {}

    std::unique_ptr<IProgress> CreateProgress(const std::string& caption) override {
        return MakeProgress(progress_, caption);
    }
    void SetStatus(const std::string& text) override {
        view_.SetStatus(text);
        // Each stage shows what the ones before it read.
        view_.ShowTables();
    }

private:
    CTotalsView& view_;
    ProgressFactory progress_;
};

CTotalsView::CTotalsView() = default;

// Clearing the flag makes the posted close and read calls return early; the document's pointer is
// reset only if it still names this view, so another view registered there is left in place.
CTotalsView::~CTotalsView() {
    *alive_ = false;
    if (CFerrolynDoc* doc = Document(); doc && doc->GetTotalsView() == this) doc->SetTotalsView(nullptr);
}

CFerrolynDoc* CTotalsView::Document() const { return dynamic_cast<CFerrolynDoc*>(GetDocument()); }

bool CTotalsView::OnCreate(wxDocument* doc, long) {
    CMainFrame* main = FrameOf(doc);
    auto* config = dynamic_cast<CFerrolynDoc*>(doc);
    if (!main || !main->GetHandle() || !config) return false;
    // The reader reports through host_, so host_ has to exist before the reader is made from it.
    host_ = std::make_unique<Host>(*this, config->Session(), main->Context().ProgressWindows());
    reader_ = std::make_unique<TotalsReader>(*host_);

    frame_ = new CTotalsFrame(doc, this, main);
    auto* panel = new wxPanel(frame_);
    const long style = wxLC_REPORT | wxLC_SINGLE_SEL;
    products_ = new wxListCtrl(panel, kProductsId, wxDefaultPosition, wxDefaultSize, style);
    additives_ = new wxListCtrl(panel, kAdditivesId, wxDefaultPosition, wxDefaultSize, style);
    recipes_ = new wxListCtrl(panel, kRecipesId, wxDefaultPosition, wxDefaultSize, style);
    status_ = new wxStaticText(panel, kStatusId, TotalsReader::kRetrievingText);
    print_ = new wxButton(panel, kPrintId, "&Print");
    close_ = new wxButton(panel, wxID_CLOSE, "&Close");

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(additives_, 1, wxEXPAND | wxRIGHT, 6);
    lower->Add(recipes_, 3, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(status_, 1, wxALIGN_CENTER_VERTICAL);
    buttons->Add(print_, 0, wxLEFT, 6);
    buttons->Add(close_, 0, wxLEFT, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(products_, 3, wxEXPAND | wxALL, 6);
    sizer->Add(lower, 2, wxEXPAND | wxLEFT | wxRIGHT, 6);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 6);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    frame_->SetSizer(frameSizer);

    // Printing waits until no progress window runs: the reading's own
    // included, so a half-read report is never printed.
    print_->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!BusyFlag()); });
    print_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PrintTotals(true); });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { PrintTotals(true); }, ID_FILE_PRINT);
    // Posted, as a close from the window's own button; the frame refuses it
    // while a progress window runs.
    close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The lambda copies the flag and the frame instead of using this, so a view destroyed
        // before the call runs is never reached.
        std::weak_ptr<bool> alive = alive_;
        CTotalsFrame* frame = frame_;
        wxTheApp->CallAfter([alive, frame] {
            if (auto a = alive.lock(); a && *a) frame->Close();
        });
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ReadTotals(); }, kReadCommand);
    // Focus in the window makes it the view the ribbon's commands reach.
    for (wxWindow* w : {static_cast<wxWindow*>(products_), static_cast<wxWindow*>(additives_),
                        static_cast<wxWindow*>(recipes_)})
        w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            Activate(true);
            e.Skip();
        });
    frame_->Show();
    return true;
}

void CTotalsView::OnInitialUpdate() {
    // OnUpdate also calls this method, so the initialised_ flag keeps columns from being added a
    // second time.
    if (!frame_ || initialised_) return;
    initialised_ = true;
    frame_->SetTitle(GetDocument()->GetUserReadableName() + " - Nonresettable Totals");
    frame_->SetHelpContext(CTotalsFrame::kHelpContext);
    const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    for (wxListCtrl* list : {products_, additives_, recipes_}) list->SetFont(font);
    // Columns come from the reader's tables before any read has run, so the reader must already
    // supply the column titles at this point.
    AddColumns(products_, reader_->Products());
    AddColumns(additives_, reader_->Additives());
    AddColumns(recipes_, reader_->Recipes());
    frame_->Layout();
    products_->SetFocus();
    Activate(true);
    // The reading starts once the window is on screen; a window closed
    // before then reads nothing.
    std::weak_ptr<bool> alive = alive_;
    // The lambda captures this, but it returns first if the flag is gone or cleared, so a view
    // closed in the meantime is not used.
    wxTheApp->CallAfter([alive, this] {
        if (auto a = alive.lock(); !a || !*a) return;
        // The read goes through the event system under kReadCommand, reaching the same handler
        // that OnCreate bound to that id.
        wxCommandEvent read(wxEVT_MENU, kReadCommand);
        ProcessEvent(read);
    });
}

void CTotalsView::OnUpdate(wxView*, wxObject*) {
    if (!initialised_) OnInitialUpdate();
}

void CTotalsView::ReadTotals() {
    CFerrolynDoc* doc = Document();
    // A second read request that arrives while the first read is still running returns at once,
    // because reading_ is still set.
    if (!doc || !reader_ || reading_) return;
    reading_ = true;
    {
        wxBusyCursor wait;
        // Nothing moves the link to another controller while it reads.
        const DocumentLink::Use use(doc->Link());
        reader_->ReadTotals();
    }
    reading_ = false;
    ShowTables();
    if (frame_) frame_->SetHelpContext(CTotalsFrame::kHelpContext);
}

void CTotalsView::SetStatus(const std::string& text) {
    if (!status_) return;
    status_->SetLabel(ToWx(text));
    // The parent is laid out again so the sizer resizes the label to fit the new text.
    status_->GetParent()->Layout();
}

std::string CTotalsView::StatusText() const { return status_ ? ToUtf8(status_->GetLabel()) : std::string(); }

void CTotalsView::ShowTables() {
    if (!reader_ || !products_) return;
    Fill(products_, reader_->Products());
    Fill(additives_, reader_->Additives());
    Fill(recipes_, reader_->Recipes());
}

// The caller owns the returned printout; without a reader or a document there is nothing to print,
// and the result is nullptr.
wxPrintout* CTotalsView::OnCreatePrintout() {
    if (!reader_ || !GetDocument()) return nullptr;
    auto* printout = new CTotalsPrintout(ToUtf8(GetDocument()->GetUserReadableName()), reader_->Products(),
                                         reader_->Additives(), reader_->Recipes());
    if (AppContext* context = ContextOf(this)) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

bool CTotalsView::PrintTotals(bool prompt) {
    // Printing is refused while any progress window runs, the same rule the Print button's update
    // handler enforces; false means nothing was printed.
    if (BusyFlag() || !frame_) return false;
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    if (!printout) return false;
    PrintWithoutPageRange(frame_, *printout, prompt);
    return true;
}

}  // namespace ferrolyn
