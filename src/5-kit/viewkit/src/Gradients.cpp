/*
 * Builds colour stops for smooth gradients by sampling a curve at evenly spaced fractions. The
 * linear variants share one path: gradientFractions gives the sample points, curvedStops turns
 * them into coloured stops, and the result becomes either a gradient scaled to the painted shape
 * or a finished image. The layer honours the locations of its two end stops, while the image
 * ignores them and runs the other way, from bottom to top.
 */
#include "mavrel/viewkit/Gradients.h"

#include <QPainter>

#include <cmath>
#include <cstdio>
#include <limits>

namespace mavrel::viewkit {

// Fades the alpha of `from` over 32 samples, t = 0 to 1, squeezed into the inner 85 % of the
// radius: i = 31 gives t = 1 and position 0.85. `to` is then added at that same position as the
// 33rd stop.
QGradientStops ultraSmoothRadial(const QColor& from, const QColor& to)
{
    const kit::CubicBezierCurve curve(QPointF(0.25, 0.1), QPointF(0.75, 0.9));
    QGradientStops stops;
    stops.reserve(33);
    for (int i = 0; i < 32; ++i) {
        const double t = i / 31.0;
        QColor c = from;
        c.setAlphaF(float(std::clamp(from.alphaF() * (1 - curve.value(t)), 0.0, 1.0)));
        stops.append({0.85 * t, c});
    }
    stops.append({0.85, to});
    return stops;
}

std::vector<double> gradientFractions(int steps)
{
    std::vector<double> out;
    // Fewer than two steps span no interval, and one step would divide by zero below.
    if (steps < 2)
        return out;
    // Five steps give 0.25 and the fractions 0, 0.25, 0.5, 0.75 and 1; the sixth product, 1.25,
    // ends the loop.
    const double step = 1.0 / double(steps - 1);
    for (int i = 0;; ++i) {
        const double f = double(i) * step;
        // Through 1: the last product may land a rounding error past it.
        if (f > 1 + step * 1e-9)
            break;
        out.push_back(std::min(f, 1.0));
    }
    return out;
}

namespace {

QGradientStops curvedStops(const kit::GradientStop& from, const kit::GradientStop& to, const kit::Curve& curve, const std::vector<double>& fractions,
                           bool evenLocations)
{
    QGradientStops stops;
    stops.reserve(qsizetype(fractions.size()));
    const kit::GradientInterpolator interpolator{curve, from.color, to.color};
    for (double f : fractions) {
        // Only the position is remapped: with end locations 0.2 and 0.6, f = 0.5 lands at 0.4. The
        // colour is still taken at f itself, so the curve shapes colour and not spacing.
        double location = evenLocations ? f : from.location + f * (to.location - from.location);
        location = std::isfinite(location) ? std::clamp(location, 0.0, 1.0) : 0.0;
        stops.append({location, interpolator.color(f)});
    }
    return stops;
}

} // namespace

QLinearGradient smoothGradientLayer(const kit::GradientStop& from, const kit::GradientStop& to, const kit::Curve& curve, int steps)
{
    // A layer's gradient runs from the middle of its top edge to the middle of its bottom edge.
    QLinearGradient g(0.5, 0, 0.5, 1);
    // The coordinates are fractions of the painted shape, so one gradient fits any size.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setStops(curvedStops(from, to, curve, gradientFractions(steps), false));
    return g;
}

std::optional<QImage> smoothGradientImage(const kit::GradientStop& from, const kit::GradientStop& to, const kit::Curve& curve, int steps,
                                          QSizeF size, const GradientErrorSink& report)
{
    auto fail = [&](const char* text) -> std::optional<QImage> {
        const QString message = QString::fromLatin1(text);
        if (report)
            report(message);
        else
            std::printf("%s\n", text);
        return std::nullopt;
    };
    auto pixels = [](double side) -> int {
        // NaN, infinite, below-one and too large sides become 0, which leaves the canvas null;
        // other sides are cut to whole pixels, 99.9 to 99.
        if (!std::isfinite(side) || side < 1 || side > double(std::numeric_limits<int>::max()))
            return 0;
        return int(side);
    };
    const int width = pixels(size.width()), height = pixels(size.height());
    QImage canvas;
    if (width > 0 && height > 0)
        canvas = QImage(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return fail("Error: Unable to create CGContext");
    // The image spreads the fractions over its whole height; the stops' own locations are not used.
    const std::vector<double> fractions = gradientFractions(steps);
    if (fractions.size() < 2)
        return fail("Error: Unable to create CGGradient");
    // A new QImage has undefined contents, and translucent stops would blend with them.
    canvas.fill(Qt::transparent);
    {
        // Fraction 0 sits at the bottom edge and 1 at the top. The block ends the painter before
        // the canvas is converted.
        QLinearGradient g(0, height, 0, 0);
        g.setStops(curvedStops(from, to, curve, fractions, true));
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), g);
    }
    QImage image = canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail("Error: Unable to create gradient image");
    return image;
}

} // namespace mavrel::viewkit
