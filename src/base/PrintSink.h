#pragma once
// What every printout is drawn through: a small sink, so that the layout is
// the same on paper and in tests, and the texts every printout shares.
#include <cstddef>
#include <ctime>
#include <string>

namespace ferrolyn {

class IPrintSink {
public:
    virtual ~IPrintSink() = default;
    // The height of a text line and the width of "_" in the sink's units.
    virtual int LineHeight() = 0;
    virtual int CharWidth() = 0;
    virtual void Text(int x, int y, const std::string& text) = 0;
    // Ends the page and starts the next.
    virtual void NewPage() = 0;
};

// The first line of every printout: "path - time" with the local time as
// "%B %d, %Y %H:%M " in the C locale (the trailing blank included).
std::string PrintHeaderText(const std::string& path, std::time_t now);
std::string FormatPrintTime(std::time_t now);

// Pads or cuts a UTF-8 text to exactly width characters, left aligned.
std::string FitText(const std::string& text, size_t width);

}  // namespace ferrolyn
