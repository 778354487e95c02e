#include "online/TotalsPrint.h"

namespace ferrolyn {

namespace {

constexpr size_t kCellWidth = 12;
// Where a page that continues a list starts.
constexpr int kContinuedLine = 3;

// A blank between the columns: a cell that fills its twelve characters (a
// refused value's "refused NO30", a long name) would otherwise run into the
// one before it.
std::string Line(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? " " : "") + TotalsCell(cells[i]);
    return line;
}

void PrintPage(IPrintSink& sink, const std::string& header, const char* heading, const TotalsTable& table,
               int pageLines) {
    const int h = sink.LineHeight();
    sink.Text(0, 0, header);
    sink.Text(0, 3 * h, heading);
    int line = 5;
    PrintTotalsList(sink, table, line, pageLines);
}

}  // namespace

std::string TotalsCell(const std::string& text) {
    // The cut counts characters, not bytes: a name is never split inside one.
    std::string cut;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < kCellWidth;) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + len > text.size()) break;
        cut.append(text, i, len);
        i += len;
        ++chars;
    }
    return std::string(kCellWidth - chars, ' ') + cut;
}

void PrintTotalsList(IPrintSink& sink, const TotalsTable& table, int& line, int pageLines) {
    const int h = sink.LineHeight();
    std::string rule;
    for (size_t i = 0; i < table.columns.size(); ++i) rule += (i ? " " : "") + std::string("   ---------");
    auto titles = [&] {
        sink.Text(0, line++ * h, Line(table.columns));
        sink.Text(0, line++ * h, rule);
    };
    titles();
    for (const auto& row : table.rows) {
        // A row that would pass the page's last line goes on over a new page
        // under the column titles again.
        if (line >= pageLines) {
            sink.NewPage();
            line = kContinuedLine;
            titles();
        }
        sink.Text(0, line++ * h, Line(row));
    }
    ++line;
}

void PrintTotals(IPrintSink& sink, const std::string& title, const TotalsTable& products,
                 const TotalsTable& additives, const TotalsTable& recipes, std::time_t now, int pageLines) {
    const std::string time = FormatPrintTime(now);
    PrintPage(sink, title + " Totalizer Report - Printed " + time, " Totals by Product / Arm", products, pageLines);
    sink.NewPage();
    PrintPage(sink, title + " Totalizer Report Pg 2 - Printed " + time, "Additive Totals", additives, pageLines);
    sink.NewPage();
    PrintPage(sink, title + " Totalizer Report Pg 3 - Printed " + time, "Totals by Recipe", recipes, pageLines);
}

}  // namespace ferrolyn
