/*
 * Builds the texts every printout shares: the header with a C-locale time and fixed-width columns
 * counted in UTF-8 characters.
 */
#include "base/PrintSink.h"

#include <locale.h>
#include <time.h>

namespace ferrolyn {

std::string FitText(const std::string& text, size_t width) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < width;) {
        size_t len = 1;
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; a stray continuation byte counts as one
        // character.
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // A sequence cut short by the end of the text is dropped whole, and the blanks below then
        // fill its place.
        if (i + len > text.size()) break;
        out.append(text, i, len);
        i += len;
        ++chars;
    }
    out.append(width - chars, ' ');
    return out;
}

std::string FormatPrintTime(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[128] = {};
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Without a C locale the time stays empty and the header ends in " - ".
    if (c) {
        strftime_l(text, sizeof text, "%B %d, %Y %H:%M ", &local, c);
        freelocale(c);
    }
    return text;
}

std::string PrintHeaderText(const std::string& path, std::time_t now) { return path + " - " + FormatPrintTime(now); }

}  // namespace ferrolyn
