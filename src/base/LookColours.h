#pragma once
// Colour arithmetic for the looks: whether a text colour can be read on a
// background, and which text colour can.
#include <cstdint>

namespace ferrolyn {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(Rgb c);
// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(Rgb a, Rgb b);
// Body text needs at least this ratio to its background.
constexpr double kReadableContrast = 4.5;
// Black or white, whichever reads better on the background.
Rgb ReadableTextOn(Rgb background);
// The same for several backgrounds a text may stand on (normal, hovered,
// pressed): the one of the two whose worst ratio is the best.
Rgb ReadableTextOnAll(const Rgb* backgrounds, int count);

}  // namespace ferrolyn
