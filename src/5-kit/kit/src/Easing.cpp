/*
 * Provides timing curves and the colour gradients sampled through them. CubicBezierCurve turns its
 * two control points into polynomial coefficients once; value then solves x for the curve
 * parameter and evaluates y there. curveOf wraps such a curve, or a QEasingCurve, as a plain
 * function, which GradientInterpolator uses to bend the progress between two colours and
 * smoothGradient samples at even steps.
 */
#include "mavrel/kit/Easing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mavrel::kit {

CubicBezierCurve::CubicBezierCurve(QPointF p1, QPointF p2) : p1_(p1), p2_(p2)
{
    // The end points are fixed at (0, 0) and (1, 1), so each axis is ((a t + b) t + c) t and its
    // coefficients add up to 1. For easeIn the x axis gets c = 1.26, b = 0.48 and a = -0.74.
    c_ = QPointF(3 * p1.x(), 3 * p1.y());
    b_ = QPointF(3 * (p2.x() - p1.x()) - c_.x(), 3 * (p2.y() - p1.y()) - c_.y());
    a_ = QPointF(1 - c_.x() - b_.x(), 1 - c_.y() - b_.y());
}

const CubicBezierCurve& CubicBezierCurve::easeIn()
{
    static const CubicBezierCurve c(QPointF(0.42, 0), QPointF(1, 1));
    return c;
}
const CubicBezierCurve& CubicBezierCurve::easeOut()
{
    static const CubicBezierCurve c(QPointF(0, 0), QPointF(0.58, 1));
    return c;
}
const CubicBezierCurve& CubicBezierCurve::easeInOut()
{
    static const CubicBezierCurve c(QPointF(0.42, 0), QPointF(0.58, 1));
    return c;
}

double CubicBezierCurve::solve(double x) const
{
    double t = x;
    // Newton's method, starting from t = x. A slope of 0 cannot be divided by and ends the search:
    // easeOut has one at its start, so solve(0) returns 0 at once.
    for (int i = 0; i < 8; ++i) {
        const double d = (3 * a_.x() * t + 2 * b_.x()) * t + c_.x();
        if (d == 0)
            break;
        t -= (((a_.x() * t + b_.x()) * t + c_.x()) * t - x) / d;
    }
    return t;
}

double CubicBezierCurve::value(double x) const
{
    if (p1_ == p2_)
        return x;
    const double t = solve(x);
    return ((a_.y() * t + b_.y()) * t + c_.y()) * t;
}

QEasingCurve CubicBezierCurve::easingCurve() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(p1_, p2_, QPointF(1, 1));
    return curve;
}

Curve curveOf(const CubicBezierCurve& curve)
{
    // The curve is captured by value, so the returned function may outlive the argument.
    return [curve](double x) { return curve.value(x); };
}

Curve curveOf(const QEasingCurve& curve)
{
    return [curve](double x) { return curve.valueForProgress(x); };
}

QColor GradientInterpolator::color(double t) const
{
    auto comps = [](const QColor& c) {
        std::array<double, 4> v{0, 0, 0, 0};
        // An invalid colour counts as transparent black, so a blend from it fades in.
        if (!c.isValid())
            return v;
        const QColor s = c.toRgb();
        v = {s.redF(), s.greenF(), s.blueF(), s.alphaF()};
        return v;
    };
    const auto a = comps(color1);
    const auto b = comps(color2);
    const double e = curve ? curve(t) : t;
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i) {
        double v = a[size_t(i)] + (b[size_t(i)] - a[size_t(i)]) * e;
        // Curves may overshoot; Qt's constructors take 0…1 only.
        v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
        out[size_t(i)] = v;
    }
    return QColor::fromRgbF(float(out[0]), float(out[1]), float(out[2]), float(out[3]));
}

QGradientStops smoothGradient(const GradientStop& from, const GradientStop& to, const Curve& curve, int steps)
{
    QGradientStops stops;
    if (steps <= 0)
        return stops;
    stops.reserve(steps);
    const GradientInterpolator interpolator{curve, from.color, to.color};
    for (int i = 0; i < steps; ++i) {
        // One step would divide 0 by 0: it is the start stop.
        const double t = steps == 1 ? 0.0 : double(i) / double(steps - 1);
        // Only the colour follows the curve; locations stay evenly spaced. Five steps from 0.2 to
        // 0.6 lie at 0.2, 0.3, 0.4, 0.5 and 0.6, with the last one on the end stop.
        double location = from.location + (to.location - from.location) * t;
        location = std::isfinite(location) ? std::clamp(location, 0.0, 1.0) : 0.0;
        stops.push_back({location, interpolator.color(t)});
    }
    return stops;
}

QGradientStops smoothGradient(const QColor& from, const QColor& to, const Curve& curve, int steps)
{
    return smoothGradient(GradientStop{from, 0}, GradientStop{to, 1}, curve, steps);
}

} // namespace mavrel::kit
