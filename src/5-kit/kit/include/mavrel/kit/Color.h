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

// The secondary label colour blended half and half with the tertiary one.
DynamicColor semiTertiary();
QColor tertiaryLabelColor(AppearanceName name);

} // namespace mavrel::kit::color
