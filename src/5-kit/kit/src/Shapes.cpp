/*
 * Paints outlines, borders and soft shadows for arbitrary painter paths. Shadows share one route:
 * the shape is drawn into an offscreen image with a margin, its alpha is blurred, the result is
 * tinted and then drawn through a clip that limits where it may show. inset() supplies the
 * shrunken and grown outlines that borders and clips are cut from. KeptBoxShadow remembers the
 * blurred image between paints, as the blur visits every pixel several times.
 */
#include "mavrel/kit/Shapes.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mavrel::kit::shapes {

void fillAndStroke(QPainter& p, const QPainterPath& shape, const QBrush& fill, const QBrush& border, double lineWidth, bool inner)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, fill);
    // Zero has to be kept out, because Qt draws a pen of width 0 as a one-pixel line instead of
    // nothing.
    if (lineWidth > 0 && std::isfinite(lineWidth)) {
        if (inner) {
            // The border lies inside the outline: the ring between the shape and its inset.
            p.fillPath(shape.subtracted(inset(shape, lineWidth)), border);
        } else {
            // A pen is centred on the path, so half of this border falls outside the shape, unlike
            // the inner one.
            p.setPen(QPen(border, lineWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
        }
    }
    p.restore();
}

// A positive amount shrinks the shape, a negative one grows it. The stroke is twice the amount
// wide and centred on the outline, so it reaches that far to both sides: for a 100-wide square, 10
// cuts it to 80 and -10 widens it to 120 with rounded corners.
QPainterPath inset(const QPainterPath& shape, double amount)
{
    if (amount == 0 || !std::isfinite(amount))
        return shape;
    QPainterPathStroker stroker;
    stroker.setWidth(2 * std::abs(amount));
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape);
    return amount > 0 ? shape.subtracted(ring) : shape.united(ring);
}

QImage tinted(const QImage& coverage, const QColor& color)
{
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(coverage.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), coverage);
    // Keeps the alpha already drawn and takes the colour from the fill, so the colours of the
    // coverage image don't matter.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color);
    return out;
}

// Blurs the alpha channel with three rounds of box averaging, horizontal then vertical, which
// comes close to a Gaussian. The result has equal channels and is meant as coverage for tinted().
QImage blurredAlpha(const QImage& source, double radius)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The box reaches r pixels to each side, r being half the radius, rounded: radius 10 gives r =
    // 5 and a window of 11. Below a radius of 1, r is 0 and the image comes back unblurred.
    const int r = int(std::lround(std::clamp(radius, 0.0, 200.0) / 2));
    if (r <= 0 || img.isNull())
        return img;
    const int w = img.width(), h = img.height();
    std::vector<int> a(size_t(w) * size_t(h)), t(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = qAlpha(img.pixel(x, y));
    auto pass = [&](std::vector<int>& in, std::vector<int>& out, bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            int sum = 0;
            auto at = [&](int i) -> int& {
                // Positions past the edge repeat the border pixel, so an area that is opaque up to
                // the edge stays opaque there instead of fading.
                const int c = std::clamp(i, 0, n - 1);
                return horizontal ? in[size_t(j) * size_t(w) + size_t(c)] : in[size_t(c) * size_t(w) + size_t(j)];
            };
            for (int i = -r; i <= r; ++i)
                sum += at(i);
            for (int i = 0; i < n; ++i) {
                (horizontal ? out[size_t(j) * size_t(w) + size_t(i)] : out[size_t(i) * size_t(w) + size_t(j)]) = sum / (2 * r + 1);
                // Slides the window by adding the pixel that enters and dropping the one that
                // leaves, so the cost per pixel doesn't grow with the radius. With r = 1, the row
                // 0 0 90 0 0 becomes 0 30 30 30 0.
                sum += at(i + r + 1) - at(i - r);
            }
        }
    };
    // Each round writes to t and back to a, so the finished values end up in a.
    for (int k = 0; k < 3; ++k) {
        pass(a, t, true);
        pass(t, a, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0, 255);
            // Premultiplied pixels may not have a colour above their alpha; equal channels satisfy
            // that.
            out.setPixel(x, y, qRgba(v, v, v, v));
        }
    return out;
}

namespace {
// An image of the device area around `bounds` (margin included), with its origin in device coordinates.
struct Canvas {
    QImage image;
    QPoint origin;
};
Canvas canvasFor(const QRectF& bounds, double margin)
{
    // Rounds outward to whole pixels, so the origin is integral and the image covers the bounds.
    // The size is kept at 1 or more below, as a painter can't work on an empty image.
    const QRect r = bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    Canvas c;
    c.origin = r.topLeft();
    c.image = QImage(std::max(1, r.width()), std::max(1, r.height()), QImage::Format_ARGB32_Premultiplied);
    c.image.fill(Qt::transparent);
    return c;
}
} // namespace

// Blurs the area around a hole and shows what bleeds into the shape. With thickness 2 and offset
// (0, 3), the hole in a 100-high shape runs from 5 to 101: a band of 5 at the top and none at the
// bottom, before blurring.
void paintInnerShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double thickness, QPointF offset, double blur)
{
    const double margin = std::abs(offset.x()) + std::abs(offset.y()) + blur * 2 + 2;
    Canvas c = canvasFor(shape.boundingRect(), margin);
    {
        // Opaque everywhere except under the inset, offset copy of the shape.
        QImage cut(c.image.size(), QImage::Format_ARGB32_Premultiplied);
        cut.fill(Qt::white);
        QPainter cp(&cut);
        cp.setRenderHint(QPainter::Antialiasing);
        cp.translate(-c.origin);
        cp.setCompositionMode(QPainter::CompositionMode_Clear);
        cp.fillPath(inset(shape, thickness).translated(offset), Qt::black);
        cp.end();
        c.image = blurredAlpha(cut, blur);
    }
    QImage band = tinted(c.image, color);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set.
    p.setClipPath(shape, Qt::IntersectClip);
    p.drawImage(c.origin, band);
    p.restore();
}

namespace {
// The shadow image (tinted and blurred, to be drawn at `origin` plus the offset) and the region it may show in.
struct BoxShadowParts {
    QImage shadow;
    QPointF origin;
    QPainterPath allowed;
};
BoxShadowParts boxShadowParts(const QPainterPath& shape, const QColor& color, double r, double x, double y, bool noPad)
{
    const double margin = 3 * r + std::abs(x) + std::abs(y) + 2;
    Canvas c = canvasFor(shape.boundingRect(), margin);
    {
        QPainter sp(&c.image);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.translate(-c.origin);
        // The colour is irrelevant, as only alpha passes through the blur. Unless noPad is set,
        // the shape casting the shadow is 1 smaller on each side.
        sp.fillPath(noPad ? shape : inset(shape, 1), Qt::black);
    }
    BoxShadowParts parts;
    parts.shadow = tinted(blurredAlpha(c.image, r), color);
    parts.origin = QPointF(c.origin);
    // Shown only outside the shape and within three radii of it.
    parts.allowed = inset(shape, -3 * r).subtracted(noPad ? shape : inset(shape, 0.5));
    if (r == 0)
        parts.allowed = shape.subtracted(noPad ? shape : inset(shape, 0.5));
    return parts;
}

void drawBoxShadow(QPainter& p, const QImage& shadow, QPointF at, const QPainterPath& allowed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(allowed, Qt::IntersectClip);
    p.drawImage(at, shadow);
    p.restore();
}

// Turns negative and non-finite radii into 0. For the kept shadow this also matters when
// comparing, since NaN differs from itself and would force a new blur on every paint.
double shadowRadius(double radius)
{
    return std::max(0.0, std::isfinite(radius) ? radius : 0.0);
}
} // namespace

void paintBoxShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, double x, double y, bool noPad)
{
    const BoxShadowParts parts = boxShadowParts(shape, color, shadowRadius(radius), x, y, noPad);
    // The image moves by the offset, but the region doesn't: it stays around the shape itself.
    drawBoxShadow(p, parts.shadow, parts.origin + QPointF(x, y), parts.allowed);
}

void KeptBoxShadow::paint(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, double x, double y, bool noPad)
{
    const double r = shadowRadius(radius);
    const QPointF corner = shape.boundingRect().topLeft();
    // Moved by whole pixels only, so that the kept image lands on the same pixel grid.
    const QPointF snapped(std::floor(corner.x()), std::floor(corner.y()));
    // The shape is compared with its whole-pixel position removed: going from x = 10.25 to 50.25
    // leaves 0.25 both times and reuses the image, while 10.5 changes the form and blurs again.
    const QPainterPath form = shape.translated(-snapped);
    if (shadow_.isNull() || form != form_ || color != color_ || r != radius_ || QPointF(x, y) != shift_ || noPad != noPad_) {
        const BoxShadowParts parts = boxShadowParts(form, color, r, x, y, noPad);
        shift_ = QPointF(x, y);
        form_ = form;
        color_ = color;
        radius_ = r;
        noPad_ = noPad;
        shadow_ = parts.shadow;
        offset_ = parts.origin;
        allowed_ = parts.allowed;
        ++blurs_;
    }
    // The kept image and region are relative to the form, so both are moved back by the same whole
    // pixels.
    drawBoxShadow(p, shadow_, snapped + offset_ + QPointF(x, y), allowed_.translated(snapped));
}

// Lets the widget grow along the given axes by changing the policy and lifting the maximum, as a
// maximum left from a fixed size would still hold it. The minimum and the other axis stay as they
// are.
void flexFrame(QWidget* widget, Qt::Orientations axes)
{
    QSizePolicy policy = widget->sizePolicy();
    if (axes & Qt::Horizontal) {
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        widget->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (axes & Qt::Vertical) {
        policy.setVerticalPolicy(QSizePolicy::Expanding);
        widget->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    widget->setSizePolicy(policy);
}

} // namespace mavrel::kit::shapes
