#pragma once
// Outlines with rounded corners, kept as an element list (move, line, cubic curve, quadratic curve, close) so
// the exact construction can be checked, and turned into a QPainterPath for drawing.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace mavrel {

class BezierPath {
public:
    enum class Kind { moveTo, lineTo, curveTo, quadTo, close };
    struct Element {
        Kind kind;
        std::vector<QPointF> points; // curveTo: control 1, control 2, end; quadTo: control, end
    };

    // Corner set of the one-curve construction (y-up: the "bottom" corners lie at y = 0).
    enum Corner : int { topLeft = 1, bottomLeft = 2, topRight = 4, bottomRight = 8 };
    using Corners = int;
    static Corners flipped(Corners corners);

    struct CornerRadius {
        double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
        static CornerRadius all(double r) { return {r, r, r, r}; }
    };

    static constexpr double continuousK = 1.28195;
    static constexpr double continuousC[11] = {0.04641, 0.08715, 0.13357, 0.16296, 0.21505, 0.290086,
                                               0.32461, 0.37801, 0.44576, 0.6074, 0.77037};

    BezierPath() = default;
    // Rectangle (only its size counts; the outline spans (0,0)–(W,H)) with the chosen corners rounded by one curve
    // each. The path is left open.
    static BezierPath rounded(const QRectF& rect, Corners corners, const CornerRadius& radius);
    // Rounds the two corners at y = 0.
    static BezierPath roundedTop(const QRectF& rect, double radius);
    // Continuous corners (y-down frame), radii limited so neighbouring corners never overlap; closed.
    static BezierPath continuousRoundedRect(const QRectF& rect, double radius);
    static BezierPath continuousRoundedRect(const QRectF& rect, const CornerRadius& radius);
    // The radii the continuous construction ends up using.
    static CornerRadius limitedContinuousRadii(const QRectF& rect, const CornerRadius& radius);

    void moveTo(QPointF p) { elements_.push_back({Kind::moveTo, {p}}); }
    void lineTo(QPointF p) { elements_.push_back({Kind::lineTo, {p}}); }
    void curveTo(QPointF end, QPointF c1, QPointF c2) { elements_.push_back({Kind::curveTo, {c1, c2, end}}); }
    void quadTo(QPointF control, QPointF end) { elements_.push_back({Kind::quadTo, {control, end}}); }
    void close() { elements_.push_back({Kind::close, {}}); }

    const std::vector<Element>& elements() const { return elements_; }
    // The drawable path: move, line, cubic and close elements in order; other kinds are skipped.
    QPainterPath toPainterPath() const;

private:
    std::vector<Element> elements_;
};

} // namespace mavrel
