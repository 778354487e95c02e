#pragma once
// The printout of a driver database: every card, laid out once for the
// printer's page and then drawn page by page.
#include <wx/print.h>

#include <string>
#include <vector>

#include "driverdb/CardRecord.h"

namespace ferrolyn {

class CDriverDBPrintout : public wxPrintout {
public:
    struct Line {
        int page;
        int x;
        int y;
        std::string text;
    };

    // cards: read when the printout is laid out.
    CDriverDBPrintout(const wxString& title, const std::vector<CardRecord>& cards, const std::string& path);

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

    // Lays the lines out for a device context.
    void Layout(wxDC& dc);
    const std::vector<Line>& Lines() const { return lines_; }
    int GetPageCount() const { return pages_; }

private:
    const std::vector<CardRecord>& cards_;
    std::string path_;
    wxFont font_;
    std::vector<Line> lines_;
    int pages_ = 1;
    double scale_ = 1.0;
};

}  // namespace ferrolyn
