/*
 * Builds the paths and rectangles that lines, bars and circular gauges are drawn from, plus the
 * vectors used to animate lists of values. The fill and trim functions pass their fraction through
 * trimFraction, so they share one treatment of NaN and out-of-range input. Both vector types
 * combine operands of different lengths over the shorter one.
 */
#include "mavrel/viewkit/Shapes.h"

#include "mavrel/support/BezierPath.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace mavrel::viewkit {

QLineF line(const QRectF& r, bool horizontal)
{
    if (horizontal)
        return {0, r.height() / 2, r.width(), r.height() / 2};
    // The vertical line runs from bottom to top, so a trimmed one grows upwards. Both lines start
    // from the rect's size alone and ignore its position.
    return {r.width() / 2, r.height(), r.width() / 2, 0};
}

QPainterPath linePath(const QRectF& rect, bool horizontal)
{
    const QLineF l = line(rect, horizontal);
    QPainterPath p(l.p1());
    p.lineTo(l.p2());
    return p;
}

QPainterPath roundedCornerRectangle(const QRectF& rect, double cornerRadius)
{
    return BezierPath::roundedTop(rect, cornerRadius).toPainterPath();
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    // Written as a negation so that a NaN radius also ends in the plain rectangle.
    if (!(radius > 0)) {
        QPainterPath p;
        p.addRect(rect);
        return p;
    }
    return BezierPath::continuousRoundedRect(rect, radius).toPainterPath();
}

QPainterPath circularRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath p;
    // The radius is held to half the shorter side: 40 in a rect of 100 by 60 becomes 30. An
    // infinite radius counts as 0, not as the maximum.
    const double r = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, std::min(rect.width(), rect.height()) / 2);
    p.addRoundedRect(rect, r, r);
    return p;
}

double trimFraction(double fraction)
{
    // NaN would pass through clamp unchanged, so it is caught first. Infinities are clamped to 0
    // or 1.
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

QPainterPath trimmedLine(const QLineF& l, double fraction)
{
    const double t = trimFraction(fraction);
    QPainterPath p;
    // An empty path, not one of zero length, so that a round pen cap cannot leave a dot at the
    // start.
    if (t <= 0)
        return p;
    p.moveTo(l.p1());
    p.lineTo(l.pointAt(t));
    return p;
}

QRectF verticalFill(const QRectF& area, double fraction)
{
    // The fill rises from the bottom edge: a quarter of an area 200 high with its top at 0 is 50
    // high and starts at 150.
    const double h = area.height() * trimFraction(fraction);
    return {area.left(), area.bottom() - h, area.width(), h};
}

QRectF horizontalFill(const QRectF& area, double fraction)
{
    return {area.left(), area.top(), area.width() * trimFraction(fraction), area.height()};
}

QPainterPath clockwiseArc(QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    QPainterPath p;
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || !std::isfinite(radius) || !(sweepDegrees > 0) || !(radius > 0))
        return p;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt measures angles counter-clockwise on screen: a clockwise sweep is a negative span from the negated start.
    const double qtStart = -startDegrees;
    const double qtSpan = -std::min(sweepDegrees, 360.0);
    // Without this move arcTo would first draw a line from the path's current point to the start
    // of the arc.
    p.arcMoveTo(box, qtStart);
    p.arcTo(box, qtStart, qtSpan);
    return p;
}

QRectF circleSquare(const QRectF& rect)
{
    const double d = std::max(0.0, std::min(rect.width(), rect.height()));
    // The square is centred on the rect: 100 by 60 at the origin gives a side of 60 at (20, 0).
    return {rect.center().x() - d / 2, rect.center().y() - d / 2, d, d};
}

QPainterPath circleValuePath(const QRectF& rect, double fraction)
{
    const QRectF sq = circleSquare(rect);
    // Angles here run clockwise from three o'clock, so 270 is the top. A fraction of 0.25 sweeps
    // 90 degrees and ends at three o'clock; 0 gives an empty path.
    return clockwiseArc(sq.center(), sq.width() / 2, 270, 360 * trimFraction(fraction));
}

QPainterPath strokeOutline(const QPainterPath& path, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    if (path.isEmpty() || !(width > 0) || !std::isfinite(width))
        return {};
    // The result is the outline of the stroke as a shape to be filled, so gradients and clipping
    // can work on it.
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(cap);
    s.setJoinStyle(join);
    s.setMiterLimit(10);
    return s.createStroke(path);
}

// --- AnimatableVector

AnimatableVector& AnimatableVector::zero()
{
    // One shared, modifiable object of a single component, so callers must not change it through
    // the reference.
    static AnimatableVector z{{0.0}};
    return z;
}

AnimatableVector AnimatableVector::operator+(const AnimatableVector& o) const
{
    // The result has the length of the shorter operand: {1, 2, 3} plus {10} is {11}.
    const std::size_t n = std::min(values.size(), o.values.size());
    AnimatableVector r;
    r.values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.values[i] = values[i] + o.values[i];
    return r;
}

AnimatableVector AnimatableVector::operator-(const AnimatableVector& o) const
{
    const std::size_t n = std::min(values.size(), o.values.size());
    AnimatableVector r;
    r.values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.values[i] = values[i] - o.values[i];
    return r;
}

AnimatableVector& AnimatableVector::operator+=(const AnimatableVector& o)
{
    const std::size_t n = std::min(values.size(), o.values.size());
    // Unlike operator+, this keeps the left operand's length and leaves its tail untouched: {1, 2,
    // 3} += {10} gives {11, 2, 3}.
    for (std::size_t i = 0; i < n; ++i)
        values[i] += o.values[i];
    return *this;
}

AnimatableVector& AnimatableVector::operator-=(const AnimatableVector& o)
{
    const std::size_t n = std::min(values.size(), o.values.size());
    for (std::size_t i = 0; i < n; ++i)
        values[i] -= o.values[i];
    return *this;
}

void AnimatableVector::scale(double by)
{
    for (double& v : values)
        v *= by;
}

double AnimatableVector::magnitudeSquared() const
{
    double s = 0;
    for (double v : values)
        s += v * v;
    return s;
}

// --- AnimatableVector2D

AnimatableVector2D::AnimatableVector2D(std::size_t count) : values_(count, QPointF(0, 0)) {}

AnimatableVector2D::AnimatableVector2D(std::vector<QPointF> points) : values_(std::move(points)) { recompute(); }

AnimatableVector2D& AnimatableVector2D::zero()
{
    static AnimatableVector2D z(1);
    return z;
}

void AnimatableVector2D::recompute()
{
    // The squared length is stored, so whatever changes values_ has to call this afterwards.
    // Summing afresh also keeps rounding errors from piling up over many steps; a single point (3,
    // 4) gives 25.
    magnitudeSquared_ = 0;
    for (const QPointF& p : values_)
        magnitudeSquared_ += p.x() * p.x() + p.y() * p.y();
}

AnimatableVector2D AnimatableVector2D::operator+(const AnimatableVector2D& o) const
{
    const std::size_t n = std::min(values_.size(), o.values_.size());
    std::vector<QPointF> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = values_[i] + o.values_[i];
    // This constructor recomputes the stored magnitude, so the sum needs no further call.
    return AnimatableVector2D(std::move(r));
}

AnimatableVector2D AnimatableVector2D::operator-(const AnimatableVector2D& o) const
{
    const std::size_t n = std::min(values_.size(), o.values_.size());
    std::vector<QPointF> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = values_[i] - o.values_[i];
    return AnimatableVector2D(std::move(r));
}

AnimatableVector2D& AnimatableVector2D::operator+=(const AnimatableVector2D& o)
{
    const std::size_t n = std::min(values_.size(), o.values_.size());
    for (std::size_t i = 0; i < n; ++i)
        values_[i] += o.values_[i];
    recompute();
    return *this;
}

AnimatableVector2D& AnimatableVector2D::operator-=(const AnimatableVector2D& o)
{
    const std::size_t n = std::min(values_.size(), o.values_.size());
    for (std::size_t i = 0; i < n; ++i)
        values_[i] -= o.values_[i];
    recompute();
    return *this;
}

void AnimatableVector2D::scale(double by)
{
    for (QPointF& p : values_)
        p *= by;
    recompute();
}

} // namespace mavrel::viewkit
