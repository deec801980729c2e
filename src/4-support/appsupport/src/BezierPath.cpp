/*
 * Builds rectangle outlines with rounded corners and converts them to QPainterPath. The rounded()
 * family bends each chosen corner with one curve, while continuousRoundedRect() first limits the
 * radii to the space available and then draws three curves per corner.
 */
#include "mavrel/support/BezierPath.h"

#include <algorithm>

namespace mavrel {

// Swaps top and bottom for callers whose y axis runs the other way; left and right stay.
BezierPath::Corners BezierPath::flipped(Corners c)
{
    Corners out = 0;
    if (c & bottomRight) out |= topRight;
    if (c & topRight) out |= bottomRight;
    if (c & bottomLeft) out |= topLeft;
    if (c & topLeft) out |= bottomLeft;
    return out;
}

// Only the width and height of the rectangle are used, so the path starts from 0,0. Here y = 0 is
// the bottom edge.
BezierPath BezierPath::rounded(const QRectF& rect, Corners corners, const CornerRadius& r)
{
    const double W = rect.width(), H = rect.height();
    BezierPath p;
    p.moveTo({W, 0});
    if (corners & bottomRight) {
        p.lineTo({W - r.bottomRight, 0});
        // The end point comes first, then two control points that both sit on the corner. With
        // radius 8 the curve's middle is 1 unit from each edge, where a circular arc would be
        // about 2.3 away.
        p.curveTo({W, r.bottomRight}, {W, 0}, {W, 0});
    } else {
        p.lineTo({W, 0});
    }
    if (corners & topRight) {
        p.lineTo({W, H - r.topRight});
        p.curveTo({W - r.topRight, H}, {W, H}, {W, H});
    } else {
        p.lineTo({W, H});
    }
    if (corners & topLeft) {
        p.lineTo({r.topLeft, H});
        p.curveTo({0, H - r.topLeft}, {0, H}, {0, H});
    } else {
        p.lineTo({0, H});
    }
    if (corners & bottomLeft) {
        p.lineTo({0, r.bottomLeft});
        p.curveTo({r.bottomLeft, 0}, {0, 0}, {0, 0});
    } else {
        p.lineTo({0, 0});
    }
    return p;
}

BezierPath BezierPath::roundedTop(const QRectF& rect, double radius)
{
    // On a y-down surface the edge at y = 0 is the top, hence the bottom flags.
    return rounded(rect, bottomLeft | bottomRight, CornerRadius::all(radius));
}

BezierPath BezierPath::continuousRoundedRect(const QRectF& rect, double radius)
{
    return continuousRoundedRect(rect, CornerRadius::all(radius));
}

// A corner takes k times its radius along both its edges, and two corners on one edge must not
// overlap. Earlier corners win: in a 100 by 100 rectangle where each wants 80, top right gets 80,
// bottom right 20, bottom left 80 and top left 20. The result is divided by k to give radii again.
BezierPath::CornerRadius BezierPath::limitedContinuousRadii(const QRectF& rect, const CornerRadius& r)
{
    const double k = continuousK;
    const double W = rect.width(), H = rect.height();
    auto limit = [k](double wanted, double available) { return std::min(wanted * k, available) / k; };
    CornerRadius out;
    out.topRight = limit(r.topRight, std::min(W, H));
    out.bottomRight = limit(r.bottomRight, std::min(W, H - k * out.topRight));
    out.bottomLeft = limit(r.bottomLeft, std::min(W - k * out.bottomRight, H));
    out.topLeft = limit(r.topLeft, std::min(W - k * out.topRight, H - k * out.bottomLeft));
    return out;
}

BezierPath BezierPath::continuousRoundedRect(const QRectF& rect, const CornerRadius& wanted)
{
    const double k = continuousK;
    const double* c = continuousC;
    const CornerRadius r = limitedContinuousRadii(rect, wanted);
    const double minX = rect.left(), minY = rect.top(), maxX = rect.right(), maxY = rect.bottom();

    BezierPath p;
    p.moveTo({minX + k * r.topLeft, minY});
    // u points from the corner back along the edge just drawn, v along the edge that follows.
    struct CornerSpec {
        QPointF corner, u, v;
        double radius;
    };
    // The order follows the outline, as each lineTo joins one corner to the next. Here minY is the
    // top, unlike in rounded().
    const CornerSpec specs[] = {
        {{maxX, minY}, {-1, 0}, {0, 1}, r.topRight},
        {{maxX, maxY}, {0, -1}, {-1, 0}, r.bottomRight},
        {{minX, maxY}, {1, 0}, {0, -1}, r.bottomLeft},
        {{minX, minY}, {0, 1}, {1, 0}, r.topLeft},
    };
    for (const auto& s : specs) {
        // Maps corner units to the rectangle: at the top right with radius 10, at(2, 0) is 20 left
        // of the corner on the top edge. A zero radius puts all points on the corner and leaves it
        // sharp.
        auto at = [&](double a, double b) { return s.corner + s.radius * (a * s.u + b * s.v); };
        p.lineTo(at(k, 0));
        p.curveTo(at(k - c[10], c[2]), at(k - c[8], 0), at(k - c[9], c[0]));
        p.curveTo(at(k - c[10] - c[7], c[2] + c[7]), at(k - c[10] - c[3], c[1] + c[2]), at(k - c[10] - c[5], c[2] + c[4]));
        p.curveTo(at(k - c[10] - c[2] - c[7], c[10] + c[2] + c[7]), at(k - c[1] - c[10] - c[7], c[2] + c[3] + c[7]),
                  at(k - c[10] - c[2] - c[7], c[2] + c[6] + c[7]));
    }
    p.close();
    return p;
}

QPainterPath BezierPath::toPainterPath() const
{
    QPainterPath out;
    for (const auto& e : elements_) {
        switch (e.kind) {
        case Kind::moveTo: out.moveTo(e.points[0]); break;
        case Kind::lineTo: out.lineTo(e.points[0]); break;
        // Stored curves hold both control points first and the end point last, as cubicTo expects.
        case Kind::curveTo: out.cubicTo(e.points[0], e.points[1], e.points[2]); break;
        case Kind::close: out.closeSubpath(); break;
        case Kind::quadTo: break;
        }
    }
    return out;
}

} // namespace mavrel
