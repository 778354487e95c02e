#pragma once
// The printout of the totals: three pages (by product and arm, additives,
// recipes), each list in fixed columns, through the same sink as the
// directory printouts so that paper and tests see the same lines.
#include <ctime>
#include <string>

#include "online/TotalsReader.h"
#include "base/PrintSink.h"

namespace ferrolyn {

// The text lines a page holds; a longer list goes on over a new page.
constexpr int kTotalsPageLines = 84;

// title: the document's title; now: the time the headers show.
void PrintTotals(IPrintSink& sink, const std::string& title, const TotalsTable& products,
                 const TotalsTable& additives, const TotalsTable& recipes, std::time_t now,
                 int pageLines = kTotalsPageLines);

// One list from line `line` on (advanced past the list and the empty line
// after it): its column titles, a rule, then its rows; a blank stands
// between two columns.
void PrintTotalsList(IPrintSink& sink, const TotalsTable& table, int& line, int pageLines = kTotalsPageLines);

// A cell as the printout shows it: the first 12 characters, right-aligned
// in 12.
std::string TotalsCell(const std::string& text);

}  // namespace ferrolyn
