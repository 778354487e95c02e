/*
 * Chooses black or white text for one or several backgrounds by comparing their contrast ratios,
 * which are built from each colour's relative luminance.
 */
#include "base/LookColours.h"

#include <algorithm>
#include <cmath>

namespace ferrolyn {

namespace {

double Linear(uint8_t channel) {
    const double c = channel / 255.0;
    // At or below 0.03928 a channel is scaled linearly; above it, a power curve applies.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr Rgb kDark{0x00, 0x00, 0x00};
constexpr Rgb kLight{0xFF, 0xFF, 0xFF};

}  // namespace

double RelativeLuminance(Rgb c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Adding 0.05 keeps the ratio finite for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableTextOn(Rgb background) { return ReadableTextOnAll(&background, 1); }

Rgb ReadableTextOnAll(const Rgb* backgrounds, int count) {
    // Both start at 21, the highest ratio possible, so the minimum tracks the worst background.
    // With count 0 black is returned.
    double darkWorst = 21.0;
    double lightWorst = 21.0;
    for (int i = 0; i < count; ++i) {
        darkWorst = std::min(darkWorst, ContrastRatio(kDark, backgrounds[i]));
        lightWorst = std::min(lightWorst, ContrastRatio(kLight, backgrounds[i]));
    }
    // A tie goes to black.
    return darkWorst >= lightWorst ? kDark : kLight;
}

}  // namespace ferrolyn
