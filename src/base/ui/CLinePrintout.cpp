/*
 * Lays out a derived printout's lines by running its Print into a sink that records each text with
 * its page and position. Each page is then drawn by replaying the recorded lines of that page onto
 * the printer's device context. Layout also derives the scale at which pageLines_ lines fill the
 * page height, which OnPrintPage applies along with a small margin.
 */
#include "base/ui/CLinePrintout.h"

#include <wx/dc.h>

#include "platform/ui/WxText.h"

namespace ferrolyn {

namespace {

// Measures with the real device context but draws nothing: it only records, starting at page 1 and
// counting up at each NewPage.
class DcSink : public IPrintSink {
public:
    DcSink(wxDC& dc, std::vector<CLinePrintout::Line>& lines) : dc_(dc), lines_(lines) {}
    int LineHeight() override { return static_cast<int>(dc_.GetCharHeight()); }
    int CharWidth() override { return dc_.GetTextExtent("_").x; }
    void Text(int x, int y, const std::string& text) override { lines_.push_back({page_, x, y, text}); }
    void NewPage() override { ++page_; }
    int Page() const { return page_; }

private:
    wxDC& dc_;
    std::vector<CLinePrintout::Line>& lines_;
    int page_ = 1;
};

}  // namespace

CLinePrintout::CLinePrintout(const wxString& title, int pageLines, const wxFont& font)
    : wxPrintout(title), pageLines_(pageLines), font_(font) {}

void CLinePrintout::Layout(wxDC& dc) {
    lines_.clear();
    if (font_.IsOk()) dc.SetFont(font_);
    const int pageHeight = dc.GetSize().y;
    const int lineHeight = static_cast<int>(dc.GetCharHeight());
    // With a page height of 6600, 60 lines and a character height of 55, the scale is 6600 / (60 *
    // 55) = 2.0; a zero height falls back to 1.0.
    scale_ = pageHeight > 0 && lineHeight > 0 ? pageHeight / (static_cast<double>(pageLines_) * lineHeight) : 1.0;
    DcSink sink(dc, lines_);
    Print(sink);
    // The last page the sink reached is the page count.
    pages_ = sink.Page();
}

void CLinePrintout::OnPreparePrinting() {
    if (wxDC* dc = GetDC()) Layout(*dc);
}

void CLinePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = pages_;
}

void CLinePrintout::OnBeginPrinting() {
    wxPrintout::OnBeginPrinting();
    // A preview draws pages on demand; only a print job runs through them all.
    if (IsPreview() || pages_ < 2) return;
    progress_ = MakeProgress(progressWindows_, "Printing...");
    // The range counts pages, so a position of page - 1 shows the pages already done.
    progress_->SetRange(0, pages_);
}

void CLinePrintout::OnEndPrinting() {
    progress_.reset();
    wxPrintout::OnEndPrinting();
}

bool CLinePrintout::OnPrintPage(int page) {
    if (progress_) {
        progress_->SetPos(page - 1);
        progress_->SetText("Printing page " + std::to_string(page) + " of " + std::to_string(pages_) + "...");
        progress_->PumpMessages();
        // False here stops the print job after the page in progress.
        if (progress_->IsCancelled()) return false;
    }
    wxDC* dc = GetDC();
    if (!dc) return false;
    if (font_.IsOk()) dc->SetFont(font_);
    dc->SetUserScale(scale_, scale_);
    // A small margin so the first column is not cut by the printer's edge.
    dc->SetDeviceOrigin(dc->GetSize().x / 40, dc->GetSize().y / 60);
    for (const Line& l : lines_)
        if (l.page == page) dc->DrawText(ToWx(l.text), l.x, l.y);
    return true;
}

}  // namespace ferrolyn
