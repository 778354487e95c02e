#include "views/ui/CConfigPrintout.h"

#include <wx/dc.h>

#include <ctime>
#include <memory>

#include "document/ConfigDocument.h"
#include "model/ParamCodeCache.h"
#include "model/CDbSQLite.h"
#include "shell/AppContext.h"
#include "shell/ui/CFerrolynDocTemplate.h"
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
                                 const wxFont& font, PrintOptions options, CodeSource codes)
    : wxPrintout(title),
      doc_(doc),
      path_(path),
      selection_(std::move(selection)),
      dir_(dir),
      sub_(sub),
      font_(font),
      options_(options),
      codes_(codes) {
    // Program codes always come through the process's cache; the default
    // database only adds those the cache has not met.
    if (!codes_.cache) codes_.cache = &ParamCodeCache::Instance();
}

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
    PrintJob job{sink, options_, codes_, doc_.GetRecipeDirectory(), {}};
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

wxPrintout* MakeConfigPrintout(wxView& view, ConfigDocument& doc, std::function<bool()> selection, CDirectory* dir,
                               CSubdirectory* sub, const wxFont& font) {
    PrintOptions options;
    CodeSource codes{&ParamCodeCache::Instance(), nullptr};
    if (AppContext* context = ContextOf(&view)) {
        const GeneralOptions& o = context->Options();
        options.suppressUnused = o.suppressUnused;
        options.printSecLvl = o.printSecLvl;
        options.suppressBelowLvl = o.suppressBelowLvl;
        codes.db = context->Data().DefaultDatabase();
    }
    wxDocument* document = view.GetDocument();
    return new CConfigPrintout(document->GetUserReadableName(), doc, std::string(document->GetFilename().utf8_str()),
                               std::move(selection), dir, sub, font, options, codes);
}

void PrintConfigWindow(wxView& view, wxWindow* parent, ConfigDocument& doc, CDirectory* dir, CSubdirectory* sub,
                       const wxFont& font, bool prompt) {
    wxPrintDialogData dialogData;
    dialogData.EnableSelection(true);
    dialogData.EnablePageNumbers(false);
    wxPrinter printer(&dialogData);
    std::unique_ptr<wxPrintout> printout(MakeConfigPrintout(
        view, doc, [&printer] { return printer.GetPrintDialogData().GetSelection(); }, dir, sub, font));
    printer.Print(parent, printout.get(), prompt);
}

}  // namespace ferrolyn
