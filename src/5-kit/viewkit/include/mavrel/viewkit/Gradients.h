#pragma once
// Gradients whose colour follows an easing curve: the radial fall-off drawn from a curve, a vertical gradient of
// many stops for a layer's fill, and the same gradient drawn into an image.
#include "mavrel/kit/Easing.h"

#include <QGradientStops>
#include <QImage>
#include <QLinearGradient>
#include <QSizeF>

#include <functional>
#include <optional>

namespace mavrel::viewkit {

// 32 stops of `from` fading along the curve (0.25, 0.1)–(0.75, 0.9) over 0 … 0.85, then `to` at 0.85: the last
// two stops share their location.
QGradientStops ultraSmoothRadial(const QColor& from, const QColor& to);

// The fractions 0, s, 2s … through 1 with s = 1 / (steps − 1); fewer than two steps give none.
std::vector<double> gradientFractions(int steps);

// A vertical gradient over its object's bounds (top to bottom) with one stop per fraction: the colour mixed along
// the curve, the location moving evenly from `from`'s location to `to`'s.
QLinearGradient smoothGradientLayer(const kit::GradientStop& from, const kit::GradientStop& to, const kit::Curve& curve, int steps);

// The same colours drawn into an image of `size` (each side cut to whole pixels), the first colour along the
// bottom edge and the last along the top, spread over the whole height. Nothing, after one of "Error: Unable to
// create CGContext", "Error: Unable to create CGGradient" or "Error: Unable to create gradient image" is
// reported (to standard output unless another sink is given), when the size gives no pixels, the steps give no
// gradient or the image cannot be made.
using GradientErrorSink = std::function<void(const QString&)>;
std::optional<QImage> smoothGradientImage(const kit::GradientStop& from, const kit::GradientStop& to, const kit::Curve& curve, int steps,
                                          QSizeF size, const GradientErrorSink& report = {});

} // namespace mavrel::viewkit
