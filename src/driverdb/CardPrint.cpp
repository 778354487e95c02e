#include "driverdb/CardPrint.h"

namespace ferrolyn {

void PrintCards(IPrintSink& sink, const std::string& path, const std::vector<CardRecord>& cards, std::time_t now) {
    const int cx = sink.CharWidth();
    const int cy = sink.LineHeight();
    sink.Text(0, 1, PrintHeaderText(path, now));
    sink.Text(4 * cx, 3 * cy, "*** Driver Database ***");
    int y = 4 * cy;
    for (const CardRecord& c : cards) {
        if (y > 50 * cy) {
            sink.NewPage();
            y = 0;
        }
        sink.Text(0, y, FitText(c.idNumber, 10));
        sink.Text(12 * cx, y, FitText(c.hidNum, 6));
        sink.Text(20 * cx, y, FitText(c.pin, 6));
        sink.Text(26 * cx, y, FitText(c.field1, 20));
        sink.Text(46 * cx, y, FitText(c.field2, 20));
        sink.Text(66 * cx, y, FitText(c.field3, 20));
        y += cy;
    }
}

}  // namespace ferrolyn
