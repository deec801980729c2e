/*
 * Computes centres, distances and edge positions for rectangles, and maps positions to and from
 * their text names. The small helpers at the top give lengths and true edges whatever the sign of
 * the size, and the public functions read rectangles through them. Centring comes in two forms:
 * the set functions move the given rectangle, the with functions return a new one of the same
 * size.
 */
#include "mavrel/support/Geometry.h"

#include <algorithm>
#include <cmath>

namespace mavrel::geometry {

namespace {
// Standardised extents, as a rectangle with a negative size reports them.
double width(const QRectF& r) { return std::abs(r.width()); }
double height(const QRectF& r) { return std::abs(r.height()); }
// With x 10 and width -4 the edges are 6 and 10, and the width counts as 4.
double minX(const QRectF& r) { return std::min(r.x(), r.x() + r.width()); }
double maxX(const QRectF& r) { return std::max(r.x(), r.x() + r.width()); }
double minY(const QRectF& r) { return std::min(r.y(), r.y() + r.height()); }
double maxY(const QRectF& r) { return std::max(r.y(), r.y() + r.height()); }
} // namespace

QString rawValue(PointPosition p)
{
    switch (p) {
    case PointPosition::top: return QStringLiteral("top");
    case PointPosition::right: return QStringLiteral("right");
    case PointPosition::bottom: return QStringLiteral("bottom");
    case PointPosition::left: return QStringLiteral("left");
    }
    return {};
}

std::optional<PointPosition> pointPositionFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in step; the match is exact, including
    // case.
    for (auto p : {PointPosition::top, PointPosition::right, PointPosition::bottom, PointPosition::left})
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QRectF rectWithCenter(QPointF c, QSizeF size)
{
    return QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height());
}

QPointF center(const QRectF& r)
{
    return QPointF((minX(r) + maxX(r)) / 2, (minY(r) + maxY(r)) / 2);
}

void setCenterX(QRectF& r, double x)
{
    r.moveLeft(x - width(r) / 2);
}

void setCenterY(QRectF& r, double y)
{
    r.moveTop(y - height(r) / 2);
}

void setCenter(QRectF& r, QPointF c)
{
    setCenterX(r, c.x());
    setCenterY(r, c.y());
}

QRectF withCenter(const QRectF& r, std::optional<QPointF> c)
{
    // Without a given centre the rectangle's own is used, so it stays where it is.
    return rectWithCenter(c.value_or(center(r)), r.size());
}

QRectF withCenterX(const QRectF& r, std::optional<double> x)
{
    return withCenter(r, x, std::nullopt);
}

QRectF withCenterY(const QRectF& r, std::optional<double> y)
{
    return withCenter(r, std::nullopt, y);
}

QRectF withCenter(const QRectF& r, std::optional<double> x, std::optional<double> y)
{
    const QPointF c = center(r);
    // Each axis falls back separately, so one can move while the other stays.
    return rectWithCenter(QPointF(x.value_or(c.x()), y.value_or(c.y())), r.size());
}

std::vector<PointPosition> positions(const QRectF& r, QPointF p)
{
    std::vector<PointPosition> out;
    // The middle 40 percent of an axis adds nothing. With origin 0 and width 100, x 75 gives
    // right, 20 gives left and 50 neither, so the result holds zero to two entries, the horizontal
    // one first.
    const double ox = r.x(), oy = r.y(), w = width(r), h = height(r);
    if (p.x() > ox + 0.7 * w)
        out.push_back(PointPosition::right);
    else if (p.x() < ox + 0.3 * w)
        out.push_back(PointPosition::left);
    // Larger y counts as top here, unlike in widget coordinates.
    if (p.y() > oy + 0.7 * h)
        out.push_back(PointPosition::top);
    else if (p.y() < oy + 0.3 * h)
        out.push_back(PointPosition::bottom);
    return out;
}

double distance(const QRectF& r, QPointF p)
{
    // The gap on an axis is 0 within the span. For a rectangle from 0 to 10 on both axes, the
    // point (13, 14) gives gaps 3 and 4 and distance 5.
    const double dx = std::max({minX(r) - p.x(), p.x() - maxX(r), 0.0});
    const double dy = std::max({minY(r) - p.y(), p.y() - maxY(r), 0.0});
    return std::hypot(dx, dy);
}

} // namespace mavrel::geometry
