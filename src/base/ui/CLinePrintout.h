#pragma once
// A printout of text lines at fixed places: laid out once through an
// IPrintSink for the printer's page, then drawn page by page, scaled so
// that a page's lines fit whatever the printer's resolution.
#include <wx/font.h>
#include <wx/print.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Progress.h"

#include "base/PrintSink.h"

namespace ferrolyn {

class CLinePrintout : public wxPrintout {
public:
    struct Line {
        int page;
        int x;
        int y;
        std::string text;
    };

    // pageLines: the text lines a page must hold. font: the printout's
    // font (the device's when not ok).
    CLinePrintout(const wxString& title, int pageLines, const wxFont& font);

    void OnPreparePrinting() override;
    // A printout of many pages shows its progress with Cancel; Cancel ends
    // the print job after the page being drawn.
    void OnBeginPrinting() override;
    void OnEndPrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    // Where a print job's progress window comes from: the view's context
    // (unset: a RecordingProgress, nothing shown).
    void SetProgressWindows(ProgressFactory factory) { progressWindows_ = std::move(factory); }

    const std::vector<Line>& Lines() const { return lines_; }
    int GetPageCount() const { return pages_; }
    // Lays the lines out for a device context.
    void Layout(wxDC& dc);

protected:
    // Writes the printout's lines; NewPage starts each page after the first.
    virtual void Print(IPrintSink& sink) = 0;

private:
    int pageLines_;
    wxFont font_;
    std::vector<Line> lines_;
    int pages_ = 1;
    double scale_ = 1.0;
    ProgressFactory progressWindows_;
    std::unique_ptr<IProgress> progress_;
};

}  // namespace ferrolyn
