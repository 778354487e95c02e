#pragma once
// The printout of a configuration window: the header line, then the
// selected directory or subdirectory, or the whole document.
#include <wx/docview.h>

#include <functional>
#include <string>
#include <vector>

#include "views/DirectoryPrint.h"
#include "base/ui/CLinePrintout.h"

namespace ferrolyn {

class ConfigDocument;
class CDirectory;
class CSubdirectory;

class CConfigPrintout : public CLinePrintout {
public:
    // selection() true at layout time: print only sub (or, when null, dir);
    // otherwise the whole document. It is asked late because the print
    // dialog's "Selection" choice is known only then. font: the printout's
    // font (the default when not ok). options and codes: the general print
    // options and where program codes come from.
    CConfigPrintout(const wxString& title, ConfigDocument& doc, const std::string& path,
                    std::function<bool()> selection, CDirectory* dir, CSubdirectory* sub, const wxFont& font = wxFont(),
                    PrintOptions options = {}, CodeSource codes = {});

protected:
    void Print(IPrintSink& sink) override;

private:
    ConfigDocument& doc_;
    std::string path_;
    std::function<bool()> selection_;
    CDirectory* dir_;
    CSubdirectory* sub_;
    PrintOptions options_;
    CodeSource codes_;
};

// Both panes of a configuration window print the same way: the printout of
// `view`'s document with the selection dir/sub, with the options and codes
// of the view's application context.
wxPrintout* MakeConfigPrintout(wxView& view, ConfigDocument& doc, std::function<bool()> selection, CDirectory* dir,
                               CSubdirectory* sub, const wxFont& font);
// Prints it over `parent`: the whole document, or, with dir or sub
// selected, only those when the user picks Selection in the print dialog.
// Quick Print (prompt false) prints the whole document without a dialog.
void PrintConfigWindow(wxView& view, wxWindow* parent, ConfigDocument& doc, CDirectory* dir, CSubdirectory* sub,
                       const wxFont& font, bool prompt);

}  // namespace ferrolyn
