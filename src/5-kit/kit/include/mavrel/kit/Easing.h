#pragma once
// Cubic Bézier easing curves and smooth gradients: many evenly spaced stops whose colours follow a curve.
#include <QColor>
#include <QEasingCurve>
#include <QGradientStops>
#include <QPointF>

#include <functional>

namespace mavrel::kit {

class CubicBezierCurve {
public:
    // Control points of a curve from (0, 0) to (1, 1); not validated.
    CubicBezierCurve(QPointF p1, QPointF p2);

    static const CubicBezierCurve& easeIn();
    static const CubicBezierCurve& easeOut();
    static const CubicBezierCurve& easeInOut();

    QPointF p1() const { return p1_; }
    QPointF p2() const { return p2_; }
    QPointF a() const { return a_; }
    QPointF b() const { return b_; }
    QPointF c() const { return c_; }

    // The eased value at progress x: eight Newton rounds on the x polynomial, no clamping.
    double value(double x) const;
    // The same curve as a Qt easing curve, for property animations.
    QEasingCurve easingCurve() const;

private:
    double solve(double x) const;
    QPointF p1_, p2_, a_, b_, c_;
};

// Any curve that maps progress to an eased value.
using Curve = std::function<double(double)>;
Curve curveOf(const CubicBezierCurve& curve);
Curve curveOf(const QEasingCurve& curve);

// Mixes two colours along a curve, component by component in sRGB (an invalid colour mixes as transparent black);
// no curve mixes linearly.
struct GradientInterpolator {
    Curve curve;
    QColor color1;
    QColor color2;

    QColor color(double fraction) const;
};

struct GradientStop {
    QColor color;
    double location = 0;
};

// `steps` stops between the two ends, evenly spaced in location, coloured along the curve. No stops for
// steps <= 0; a single step gives one stop with the start colour at the start location.
QGradientStops smoothGradient(const GradientStop& from, const GradientStop& to, const Curve& curve, int steps);
QGradientStops smoothGradient(const QColor& from, const QColor& to, const Curve& curve, int steps);

} // namespace mavrel::kit
