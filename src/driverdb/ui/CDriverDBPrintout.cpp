#include "driverdb/ui/CDriverDBPrintout.h"

#include <wx/dc.h>

#include <ctime>

#include "driverdb/CardPrint.h"

namespace ferrolyn {

namespace {

class LineSink : public IPrintSink {
public:
    LineSink(wxDC& dc, std::vector<CDriverDBPrintout::Line>& lines) : dc_(dc), lines_(lines) {}
    int LineHeight() override { return static_cast<int>(dc_.GetCharHeight()); }
    int CharWidth() override { return dc_.GetTextExtent("_").x; }
    void Text(int x, int y, const std::string& text) override { lines_.push_back({page_, x, y, text}); }
    void NewPage() override { ++page_; }
    int Page() const { return page_; }

private:
    wxDC& dc_;
    std::vector<CDriverDBPrintout::Line>& lines_;
    int page_ = 1;
};

}  // namespace

CDriverDBPrintout::CDriverDBPrintout(const wxString& title, const std::vector<CardRecord>& cards,
                                     const std::string& path)
    : wxPrintout(title), cards_(cards), path_(path), font_(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)) {}

void CDriverDBPrintout::Layout(wxDC& dc) {
    lines_.clear();
    dc.SetFont(font_);
    // A page holds the 51 lines after which a new page begins: scale the
    // text so that they fit whatever the printer's resolution.
    const int pageHeight = dc.GetSize().y;
    const int lineHeight = static_cast<int>(dc.GetCharHeight());
    scale_ = pageHeight > 0 && lineHeight > 0 ? pageHeight / (56.0 * lineHeight) : 1.0;
    LineSink sink(dc, lines_);
    PrintCards(sink, path_, cards_, std::time(nullptr));
    pages_ = sink.Page();
}

void CDriverDBPrintout::OnPreparePrinting() {
    if (wxDC* dc = GetDC()) Layout(*dc);
}

void CDriverDBPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = pages_;
}

bool CDriverDBPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc) return false;
    dc->SetFont(font_);
    dc->SetUserScale(scale_, scale_);
    dc->SetDeviceOrigin(dc->GetSize().x / 40, dc->GetSize().y / 60);
    for (const Line& l : lines_)
        if (l.page == page) dc->DrawText(wxString::FromUTF8(l.text), l.x, l.y);
    return true;
}

}  // namespace ferrolyn
