#pragma once
// Value operations on points, sizes and rectangles.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace mavrel::kit::geometry {

// x = first value, y = second; fewer than two values give none.
std::optional<QPointF> pointFrom(std::span<const double> values);
inline QPointF pointFrom(std::array<float, 2> v) { return {double(v[0]), double(v[1])}; }
inline QSizeF sizeFrom(std::array<float, 2> v) { return {double(v[0]), double(v[1])}; }

inline double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
inline double length(QPointF p) { return std::sqrt(p.x() * p.x() + p.y() * p.y()); }
inline QPointF midpoint(QPointF a, QPointF b) { return {(a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5}; }
// Component-wise division; a zero divisor side gives 0 rather than infinity.
QSizeF divided(QSizeF a, QSizeF b);

enum class Rounding { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };
double rounded(double v, Rounding rule);
inline QPointF rounded(QPointF p, Rounding rule) { return {rounded(p.x(), rule), rounded(p.y(), rule)}; }

// "(12.50, 3.00)".
QString friendlyString(QPointF p);

// (1 − t)² start + 2 (1 − t) t c1 + t² end, terms added in that order; t is not clamped.
inline double quadBezier(double t, double start, double c1, double end)
{
    return (1 - t) * (1 - t) * start + 2 * (1 - t) * t * c1 + t * t * end;
}
inline QPointF quadBezier(double t, QPointF start, QPointF c1, QPointF end)
{
    return {quadBezier(t, start.x(), c1.x(), end.x()), quadBezier(t, start.y(), c1.y(), end.y())};
}

inline bool isNonZero(QSizeF s) { return s.width() > 0 && s.height() > 0; }
inline QSizeF constrained(QSizeF s, QSizeF max) { return {std::min(s.width(), max.width()), std::min(s.height(), max.height())}; }
// Finite and positive on both sides, and small enough to allocate an image of (trap guard for bitmap sizes).
bool isDrawableSize(QSizeF s);

// The smallest rectangle holding every rectangle; the zero rectangle for an empty list.
QRectF boundingBox(std::span<const QRectF> rects);

} // namespace mavrel::kit::geometry
