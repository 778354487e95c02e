#pragma once
// A print sink that keeps every text with its page and place, with fixed
// line and character sizes, for printout tests.
#include <string>
#include <vector>

#include "base/PrintSink.h"

namespace ferrolyn::test {

class RecordingPrintSink : public IPrintSink {
public:
    struct Line {
        int page, x, y;
        std::string text;
    };
    int LineHeight() override { return 10; }
    int CharWidth() override { return 3; }
    void Text(int x, int y, const std::string& text) override { lines.push_back({page, x, y, text}); }
    void NewPage() override { ++page; }
    int page = 1;
    std::vector<Line> lines;
};

}  // namespace ferrolyn::test
