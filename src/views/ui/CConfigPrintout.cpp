#include "views/ui/CConfigPrintout.h"

#include <wx/dc.h>

#include <ctime>

#include "document/ConfigDocument.h"
#include "model/ParamCodeCache.h"
#include "shell/ui/CMainFrame.h"
#include "views/DirectoryPrint.h"

namespace ferrolyn {

namespace {

class DcSink : public IPrintSink {
public:
    DcSink(wxDC& dc, std::vector<CConfigPrintout::Line>& lines) : dc_(dc), lines_(lines) {}
    int LineHeight() override { return static_cast<int>(dc_.GetCharHeight()); }
    int CharWidth() override { return dc_.GetTextExtent("_").x; }
    void Text(int x, int y, const std::string& text) override { lines_.push_back({page_, x, y, text}); }
    void NewPage() override { ++page_; }
    int Page() const { return page_; }

private:
    wxDC& dc_;
    std::vector<CConfigPrintout::Line>& lines_;
    int page_ = 1;
};

}  // namespace

CConfigPrintout::CConfigPrintout(const wxString& title, ConfigDocument& doc, const std::string& path,
                                 std::function<bool()> selection, CDirectory* dir, CSubdirectory* sub,
                                 const wxFont& font)
    : wxPrintout(title), doc_(doc), path_(path), selection_(std::move(selection)), dir_(dir), sub_(sub), font_(font) {}

void CConfigPrintout::Layout(wxDC& dc) {
    lines_.clear();
    if (font_.IsOk()) dc.SetFont(font_);
    // A page holds 84 lines after the header: scale the text so that they
    // fit whatever the printer's resolution.
    const int pageHeight = dc.GetSize().y;
    const int lineHeight = static_cast<int>(dc.GetCharHeight());
    scale_ = pageHeight > 0 && lineHeight > 0 ? pageHeight / (90.0 * lineHeight) : 1.0;
    DcSink sink(dc, lines_);
    sink.Text(0, 1, PrintHeaderText(path_, std::time(nullptr)));
    PrintJob job{sink, {}, {&ParamCodeCache::Instance(), nullptr}, doc_.GetRecipeDirectory(), {}};
    if (CMainFrame* main = CMainFrame::Get()) {
        const GeneralOptions& o = main->Options();
        job.options.suppressUnused = o.suppressUnused;
        job.options.printSecLvl = o.printSecLvl;
        job.options.suppressBelowLvl = o.suppressBelowLvl;
        job.codes.db = main->DefaultDatabase();
    }
    if (selection_ && selection_()) {
        if (sub_) PrintSubdirectory(job, *sub_);
        else if (dir_) PrintDirectory(job, *dir_);
    } else {
        PrintAllDirectories(job, doc_.GetFirstDirectory());
    }
    pages_ = sink.Page();
}

void CConfigPrintout::OnPreparePrinting() {
    if (wxDC* dc = GetDC()) Layout(*dc);
}

void CConfigPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = pages_;
}

bool CConfigPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc) return false;
    if (font_.IsOk()) dc->SetFont(font_);
    dc->SetUserScale(scale_, scale_);
    // A small margin so the first column is not cut by the printer's edge.
    dc->SetDeviceOrigin(dc->GetSize().x / 40, dc->GetSize().y / 60);
    for (const Line& l : lines_)
        if (l.page == page) dc->DrawText(wxString::FromUTF8(l.text.c_str()), l.x, l.y);
    return true;
}

}  // namespace ferrolyn
