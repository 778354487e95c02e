#pragma once
// The printout of a configuration window: the header line, then the
// selected directory or subdirectory, or the whole document. The lines are
// laid out once for the printer's page and then drawn page by page.
#include <wx/font.h>
#include <wx/print.h>

#include <functional>
#include <string>
#include <vector>

namespace ferrolyn {

class ConfigDocument;
class CDirectory;
class CSubdirectory;

class CConfigPrintout : public wxPrintout {
public:
    struct Line {
        int page;
        int x;
        int y;
        std::string text;
    };

    // selection() true at layout time: print only sub (or, when null, dir);
    // otherwise the whole document. It is asked late because the print
    // dialog's "Selection" choice is known only then. font: the printout's
    // font (the default when not ok).
    CConfigPrintout(const wxString& title, ConfigDocument& doc, const std::string& path,
                    std::function<bool()> selection, CDirectory* dir, CSubdirectory* sub, const wxFont& font = wxFont());

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    const std::vector<Line>& Lines() const { return lines_; }
    int GetPageCount() const { return pages_; }
    // Lays the lines out for a device context.
    void Layout(wxDC& dc);

private:
    ConfigDocument& doc_;
    std::string path_;
    std::function<bool()> selection_;
    CDirectory* dir_;
    CSubdirectory* sub_;
    wxFont font_;
    std::vector<Line> lines_;
    int pages_ = 1;
    double scale_ = 1.0;
};

}  // namespace ferrolyn
