#pragma once
// The printout of a driver database: every card.
#include <string>
#include <vector>

#include "driverdb/CardRecord.h"
#include "base/ui/CLinePrintout.h"

namespace ferrolyn {

class CDriverDBPrintout : public CLinePrintout {
public:
    // cards: read when the printout is laid out.
    CDriverDBPrintout(const wxString& title, const std::vector<CardRecord>& cards, const std::string& path);

protected:
    void Print(IPrintSink& sink) override;

private:
    const std::vector<CardRecord>& cards_;
    std::string path_;
};

}  // namespace ferrolyn
