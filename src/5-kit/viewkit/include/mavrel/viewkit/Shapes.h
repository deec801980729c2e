#pragma once
// The drawing vocabulary of panels and status items: the line and top-rounded rectangle shapes, trimming of
// lines and arcs (Qt has none), continuous-corner rectangles, and the vectors that bar charts animate.
#include <QLineF>
#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace mavrel::viewkit {

// One segment through the rectangle's middle, laid out from (0, 0): horizontal from the left edge to the right
// edge, vertical from the bottom edge up to the top edge.
QLineF line(const QRectF& rect, bool horizontal);
QPainterPath linePath(const QRectF& rect, bool horizontal);

// The rectangle (from (0, 0)) with its two top corners rounded by one cubic curve each (control points at the
// corner); the bottom corners stay square.
QPainterPath roundedCornerRectangle(const QRectF& rect, double cornerRadius);

// A rounded rectangle with curvature-continuous corners; a radius of 0 gives the plain rectangle.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A rounded rectangle with plain quarter-circle corners.
QPainterPath circularRoundedRect(const QRectF& rect, double radius);

// The share of a trim that is drawn: trims hold the fraction to 0…1, and a value that is not a number draws nothing.
double trimFraction(double fraction);

// The part of a segment from its start to `fraction` of its length (nothing for 0, NaN or less).
QPainterPath trimmedLine(const QLineF& line, double fraction);
// The rectangle a trimmed vertical line stroked at the area's width covers: it grows from the bottom edge.
QRectF verticalFill(const QRectF& area, double fraction);
// The same for a horizontal line at the area's height, growing from the left edge.
QRectF horizontalFill(const QRectF& area, double fraction);

// An arc in screen coordinates (y down): angles in degrees, 0 pointing right and 90 down, swept clockwise on
// screen. A sweep of zero, a negative one or a value that is not finite gives an empty path; a sweep beyond
// 360 degrees is one full turn.
QPainterPath clockwiseArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
// The largest circle centred in a rectangle, as its bounding square.
QRectF circleSquare(const QRectF& rect);
// The circle of the rectangle trimmed to `fraction` of its length, starting at the top and running clockwise.
QPainterPath circleValuePath(const QRectF& rect, double fraction);

// The outline of a stroke, for shapes whose path is their stroke.
QPainterPath strokeOutline(const QPainterPath& path, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join);

// Element-wise arithmetic over a list of numbers; two vectors combine over the shorter one's length.
struct AnimatableVector {
    std::vector<double> values;

    static AnimatableVector& zero(); // one value, 0
    AnimatableVector operator+(const AnimatableVector& o) const;
    AnimatableVector operator-(const AnimatableVector& o) const;
    AnimatableVector& operator+=(const AnimatableVector& o); // keeps its own length
    AnimatableVector& operator-=(const AnimatableVector& o);
    void scale(double by);
    double magnitudeSquared() const;
    bool operator==(const AnimatableVector&) const = default;
};

// The same over points; the squared magnitude is stored and recomputed on every change.
struct AnimatableVector2D {
    AnimatableVector2D() : AnimatableVector2D(1) {}
    explicit AnimatableVector2D(std::size_t count);
    explicit AnimatableVector2D(std::vector<QPointF> points);

    static AnimatableVector2D& zero();
    const std::vector<QPointF>& values() const { return values_; }
    double magnitudeSquared() const { return magnitudeSquared_; }
    AnimatableVector2D operator+(const AnimatableVector2D& o) const;
    AnimatableVector2D operator-(const AnimatableVector2D& o) const;
    AnimatableVector2D& operator+=(const AnimatableVector2D& o);
    AnimatableVector2D& operator-=(const AnimatableVector2D& o);
    void scale(double by);
    bool operator==(const AnimatableVector2D& o) const { return values_ == o.values_ && magnitudeSquared_ == o.magnitudeSquared_; }

private:
    void recompute();
    std::vector<QPointF> values_;
    double magnitudeSquared_ = 0;
};

} // namespace mavrel::viewkit
