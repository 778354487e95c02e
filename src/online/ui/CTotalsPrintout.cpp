#include "online/ui/CTotalsPrintout.h"

#include <ctime>

#include "online/TotalsPrint.h"
#include "platform/ui/WxText.h"

namespace ferrolyn {

CTotalsPrintout::CTotalsPrintout(const std::string& title, const TotalsTable& products, const TotalsTable& additives,
                                 const TotalsTable& recipes)
    // Fixed-width columns line up only in a fixed-width font; a little room
    // below the last line for the printer's edge.
    : CLinePrintout(ToWx(title), kTotalsPageLines + 4,
                    wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE))),
      title_(title),
      products_(products),
      additives_(additives),
      recipes_(recipes) {}

void CTotalsPrintout::Print(IPrintSink& sink) {
    PrintTotals(sink, title_, products_, additives_, recipes_, std::time(nullptr));
}

}  // namespace ferrolyn
