#pragma once
// Colour operations of the kit that the support layer's colours do not already offer. Hue shifts, adjacent
// colours, greys and the appearance palette are the support layer's (mavrel/support/Appearance.h).
#include "mavrel/support/Appearance.h"

#include <QColor>

#include <array>
#include <optional>

namespace mavrel::kit::color {

struct Hsba {
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
};

// Hue, saturation, brightness and alpha of the colour as it is (an invalid colour gives zeros).
Hsba hsba(const QColor& color);
// Red, green, blue and alpha in linear sRGB; none for an invalid colour.
std::optional<std::array<float, 4>> rgbaLinear(const QColor& color);

// The colour's hue with saturation at most `saturation` and brightness at most `brightness`, alpha 1.
QColor darkerDesaturated(const QColor& color, double saturation, double brightness);
// Saturation at most `saturation`, brightness at least `brightness`, alpha 1.
QColor brighterDesaturated(const QColor& color, double saturation, double brightness);

// WCAG 2 relative luminance of the colour's red, green and blue (alpha not applied), 0 to 1.
double relativeLuminance(const QColor& color);
// The colour as drawn over an opaque background: source-over with its alpha.
QColor composited(const QColor& color, const QColor& background);
// WCAG 2 contrast ratio of text over a background, 1 to 21; a translucent text colour is composited over the
// background first, a translucent background is taken as drawn over black (pass it composited otherwise).
double contrastRatio(const QColor& text, const QColor& background);

// The secondary label colour blended half and half with the tertiary one.
DynamicColor semiTertiary();
QColor tertiaryLabelColor(AppearanceName name);

} // namespace mavrel::kit::color
