/*
 * Prints a configuration window's document. A CConfigPrintout writes the header line with the file
 * path and current time. It then prints either the selected subdirectory or directory, or every
 * directory starting from the first. MakeConfigPrintout takes the print options, the database and
 * the progress windows from the view's application context. PrintConfigWindow wraps that printout
 * and runs it with or without the print dialog.
 */
#include "views/ui/CConfigPrintout.h"

#include <ctime>
#include <memory>

#include "document/ConfigDocument.h"
#include "model/ParamCodeCache.h"
#include "model/CDbSQLite.h"
#include "platform/ui/WxText.h"
#include "frame/AppContext.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "base/ui/PrintDialogs.h"
#include "views/DirectoryPrint.h"

namespace ferrolyn {

// codes is copied, and a missing cache is filled in below, so Print always has one.
CConfigPrintout::CConfigPrintout(const wxString& title, ConfigDocument& doc, const std::string& path,
                                 std::function<bool()> selection, CDirectory* dir, CSubdirectory* sub,
                                 const wxFont& font, PrintOptions options, CodeSource codes)
    // A page holds 84 lines after the header.
    : CLinePrintout(title, 90, font),
      doc_(doc),
      path_(path),
      selection_(std::move(selection)),
      dir_(dir),
      sub_(sub),
      options_(options),
      codes_(codes) {
    // Program codes always come through the process's cache; the default
    // database only adds those the cache has not met.
    if (!codes_.cache) codes_.cache = &ParamCodeCache::Instance();
}

// The time is read on each call, so the header shows when the printout was laid out.
void CConfigPrintout::Print(IPrintSink& sink) {
    sink.Text(0, 1, PrintHeaderText(path_, std::time(nullptr)));
    PrintJob job{sink, options_, codes_, doc_.GetRecipeDirectory(), {}};
    // An empty selection_ (as OnCreatePrintout passes) and a false answer both lead to the whole
    // document. When the answer is true, sub_ wins over dir_.
    if (selection_ && selection_()) {
        if (sub_) PrintSubdirectory(job, *sub_);
        else if (dir_) PrintDirectory(job, *dir_);
    } else {
        PrintAllDirectories(job, doc_.GetFirstDirectory());
    }
}

// The returned printout is allocated with new and owned by the caller.
wxPrintout* MakeConfigPrintout(wxView& view, ConfigDocument& doc, std::function<bool()> selection, CDirectory* dir,
                               CSubdirectory* sub, const wxFont& font) {
    PrintOptions options;
    CodeSource codes{&ParamCodeCache::Instance(), nullptr};
    // Without a context the options keep their defaults and codes.db stays null, so codes come
    // only from the cache.
    AppContext* context = ContextOf(&view);
    if (context) {
        const GeneralOptions& o = context->Options();
        options.suppressUnused = o.suppressUnused;
        options.printSecLvl = o.printSecLvl;
        options.suppressBelowLvl = o.suppressBelowLvl;
        codes.db = context->Data().DefaultDatabase();
    }
    wxDocument* document = view.GetDocument();
    // The title is the document's readable name. The header path is its file name converted to
    // UTF-8.
    auto* printout = new CConfigPrintout(document->GetUserReadableName(), doc, ToUtf8(document->GetFilename()),
                                         std::move(selection), dir, sub, font, options, codes);
    if (context) printout->SetProgressWindows(context->ProgressWindows());
    return printout;
}

void PrintConfigWindow(wxView& view, wxWindow* parent, ConfigDocument& doc, CDirectory* dir, CSubdirectory* sub,
                       const wxFont& font, bool prompt) {
    // The whole document unless the user picks Selection in the print
    // dialog, which offers it while something is selected.
    const bool offerSelection = prompt && (dir || sub);
    // The unique_ptr frees the printout once PrintWithoutPageRange returns. The lambda asks for
    // the dialog's choice only when the printout is laid out.
    std::unique_ptr<wxPrintout> printout(
        MakeConfigPrintout(view, doc, [] { return PrintSelectionChosen(); }, dir, sub, font));
    PrintWithoutPageRange(parent, *printout, prompt, offerSelection);
}

}  // namespace ferrolyn
