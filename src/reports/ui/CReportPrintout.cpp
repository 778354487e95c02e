#include "reports/ui/CReportPrintout.h"

#include <ctime>

namespace ferrolyn {

CReportPrintout::CReportPrintout(const wxString& title, const std::string& path)
    : CLinePrintout(title, 60, wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE))), path_(path) {}

void CReportPrintout::Print(IPrintSink& sink) { sink.Text(0, 0, ReportSampleLine(path_, std::time(nullptr))); }

std::string ReportSampleLine(const std::string& path, std::time_t now) {
    // The shared print time ends with the blank this line ends with.
    return path + " Sample - Printed " + FormatPrintTime(now);
}

}  // namespace ferrolyn
