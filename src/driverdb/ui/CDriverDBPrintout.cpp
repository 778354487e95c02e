#include "driverdb/ui/CDriverDBPrintout.h"

#include <ctime>

#include "driverdb/CardPrint.h"

namespace ferrolyn {

CDriverDBPrintout::CDriverDBPrintout(const wxString& title, const std::vector<CardRecord>& cards,
                                     const std::string& path)
    // A page holds the heading and 51 card lines; fixed-width columns line up.
    : CLinePrintout(title, 56, wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE))), cards_(cards), path_(path) {}

void CDriverDBPrintout::Print(IPrintSink& sink) { PrintCards(sink, path_, cards_, std::time(nullptr)); }

}  // namespace ferrolyn
