#pragma once
// The sample printout of a report: one line naming the file and the time.
// The items themselves are not printed; the controller prints the report.
#include <string>

#include "base/ui/CLinePrintout.h"

namespace ferrolyn {

class CReportPrintout : public CLinePrintout {
public:
    CReportPrintout(const wxString& title, const std::string& path);

protected:
    void Print(IPrintSink& sink) override;

private:
    std::string path_;
};

// "%s Sample - Printed %s " with the path and the local time in the C
// locale's "%B %d, %Y %H:%M".
std::string ReportSampleLine(const std::string& path, std::time_t now);

}  // namespace ferrolyn
