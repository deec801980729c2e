/*
 * Does small calculations on points, sizes and rectangles, giving a defined result for short,
 * empty or zero input.
 */
#include "mavrel/kit/Geometry.h"

#include <cfloat>
#include <limits>

namespace mavrel::kit::geometry {

std::optional<QPointF> pointFrom(std::span<const double> values)
{
    if (values.size() < 2)
        return std::nullopt;
    return QPointF(values[0], values[1]);
}

QSizeF divided(QSizeF a, QSizeF b)
{
    // Each axis is guarded on its own: (10, 6) divided by (0, 3) gives (0, 2).
    auto div = [](double x, double y) { return y == 0 ? 0.0 : x / y; };
    return {div(a.width(), b.width()), div(a.height(), b.height())};
}

double rounded(double v, Rounding rule)
{
    switch (rule) {
    case Rounding::toNearestOrAwayFromZero: return std::round(v);
    // nearbyint follows the current floating-point rounding mode, which is to even by default: 2.5
    // becomes 2 here, but 3 with std::round.
    case Rounding::toNearestOrEven: return std::nearbyint(v);
    case Rounding::up: return std::ceil(v);
    case Rounding::down: return std::floor(v);
    case Rounding::towardZero: return std::trunc(v);
    case Rounding::awayFromZero: return v < 0 ? std::floor(v) : std::ceil(v);
    }
    return v;
}

QString friendlyString(QPointF p)
{
    return QString::asprintf("(%.2f, %.2f)", p.x(), p.y());
}

bool isDrawableSize(QSizeF s)
{
    constexpr double limit = 32768; // Qt's raster engine refuses larger sides
    return std::isfinite(s.width()) && std::isfinite(s.height()) && s.width() >= 1 && s.height() >= 1 && s.width() <= limit
        && s.height() <= limit;
}

QRectF boundingBox(std::span<const QRectF> rects)
{
    if (rects.empty())
        return QRectF(0, 0, 0, 0);
    // The limits start inside out, so the first rectangle replaces all four. (0, 0, 10, 10) and
    // (20, 5, 10, 10) give (0, 0, 30, 15).
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (const auto& r : rects) {
        minX = std::min(minX, r.x());
        minY = std::min(minY, r.y());
        maxX = std::max(maxX, r.x() + r.width());
        maxY = std::max(maxY, r.y() + r.height());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

} // namespace mavrel::kit::geometry
