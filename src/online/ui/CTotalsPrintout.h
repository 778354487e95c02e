#pragma once
// The printout of a totals window's three lists.
#include <string>

#include "online/TotalsReader.h"
#include "base/ui/CLinePrintout.h"

namespace ferrolyn {

class CTotalsPrintout : public CLinePrintout {
public:
    // title: the document's title; the tables are copied.
    CTotalsPrintout(const std::string& title, const TotalsTable& products, const TotalsTable& additives,
                    const TotalsTable& recipes);

protected:
    void Print(IPrintSink& sink) override;

private:
    std::string title_;
    TotalsTable products_;
    TotalsTable additives_;
    TotalsTable recipes_;
};

}  // namespace ferrolyn
