/*
 * Paints the canvas's dressed widgets with direct QPainter calls. The widget routine sets up one
 * tilted coordinate system with its origin at the frame's corner, then lays shadow, tile, outline,
 * pixmap and glare over each other in that order, using the two helpers for the first and the
 * last. Each function brackets its painter changes with save and restore, so the caller's settings
 * come back afterwards.
 */
#include "LookPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace mavrel::editor {

void paintSoftShadow(QPainter& p, const QRectF& rect, double cornerRadius, QColor color, double radius, double dy)
{
    if (color.alphaF() <= 0 || rect.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    const QRectF base = rect.translated(0, dy);
    if (radius <= 0.5) {
        p.setBrush(color);
        p.drawRoundedRect(base, cornerRadius, cornerRadius);
        p.restore();
        return;
    }
    // Stacked outlines from the blur's outer edge inwards, each adding a share of the colour: a Gaussian edge
    // closely enough at these radii, without an offscreen blur per frame.
    const int steps = std::clamp(int(std::ceil(radius / 1.5)), 3, 12);
    QColor layer = color;
    layer.setAlphaF(color.alphaF() / steps);
    p.setBrush(layer);
    for (int i = 0; i < steps; ++i) {
        // Growth runs from just under +radius/2 to just above −radius/2, which centres the soft
        // edge on the rectangle's own edge. Radius 6 gives 4 steps with growths of 2.25, 0.75,
        // −0.75 and −2.25.
        const double grow = radius * (1.0 - (i + 0.5) / steps) - radius / 2;
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        const double cr = std::max(0.0, cornerRadius + grow);
        p.drawRoundedRect(r, cr, cr);
    }
    p.restore();
}

void paintGlareDisc(QPainter& p, QPointF origin, double side, double blur, double opacity)
{
    if (opacity <= 0 || side <= 0)
        return;
    const double r = side / 2;
    const QPointF c = origin + QPointF(r, r);
    const double outer = r + blur;
    QRadialGradient g(c, outer);
    QColor white(255, 255, 255);
    white.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    QColor clear = white;
    clear.setAlphaF(0);
    // The disc's edge spread over twice the blur: solid inside r − blur, gone at r + blur.
    const double solid = std::max(0.0, r - blur) / outer;
    g.setColorAt(0, white);
    g.setColorAt(solid, white);
    QColor half = white;
    half.setAlphaF(white.alphaF() / 2);
    // While the blur is no wider than r, this stop falls on the disc's nominal edge: side 100 and
    // blur 20 give solid 30/70, and the midpoint is 50/70, which is r / outer.
    g.setColorAt((solid + 1) / 2, half);
    g.setColorAt(1, clear);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, outer, outer);
    p.restore();
}

void paintBuilderWidget(QPainter& p, const QRectF& frame, const QPixmap& content, const BuilderWidgetLook& look,
                        const BuilderWidgetColors& colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(frame.topLeft());
    // Combining puts the tilt inside the translation above; replacing the transform would lose
    // that translation and the caller's own.
    p.setTransform(tiltTransform(frame.size(), look.tiltDegrees, look.tiltAxis, look.perspective), true);
    p.setOpacity(look.opacity);
    const QRectF box(QPointF(), frame.size());
    const double r = look.cornerRadius;

    QColor shadow = QColor::fromRgbF(0.03, 0.03, 0.03);
    shadow.setAlphaF(std::clamp(look.shadowOpacity, 0.0, 1.0));
    paintSoftShadow(p, box, r, shadow, look.shadowRadius, look.shadowY);

    if (look.backgroundOpacity > 0 && colors.background.isValid()) {
        QColor bg = colors.background;
        bg.setAlphaF(bg.alphaF() * look.backgroundOpacity);
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        p.fillPath(path, bg);
        if (colors.backgroundRim.isValid())
            p.strokePath(path, QPen(colors.backgroundRim, 1));
    }

    if (look.outlineWidth > 0) {
        const QColor base = look.outlineAccent ? colors.accent : QColor(Qt::white);
        QColor fill = base, stroke = base;
        fill.setAlphaF(std::clamp(look.outlineFillOpacity, 0.0, 1.0));
        stroke.setAlphaF(std::clamp(look.outlineStrokeOpacity, 0.0, 1.0));
        // A pen is centred on its path, so an inside outline moves in by half its width to keep
        // its outer edge on the box: width 4 with corner radius 10 gives inset 2 and radius 8.
        const double inset = look.outlineInside ? look.outlineWidth / 2 : 0;
        const QRectF o = box.adjusted(inset, inset, -inset, -inset);
        p.setPen(stroke.alphaF() > 0 ? QPen(stroke, look.outlineWidth) : QPen(Qt::NoPen));
        p.setBrush(fill);
        p.drawRoundedRect(o, std::max(0.0, r - inset), std::max(0.0, r - inset));
    }

    if (!content.isNull())
        p.drawPixmap(QPointF(look.margin + look.contentShift.x(), look.margin + look.contentShift.y()), content);

    if (look.glareOpacity > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, r, r);
        // Intersecting respects a clip the caller already set, and the restore below ends this
        // one.
        p.setClipPath(clip, Qt::IntersectClip);
        paintGlareDisc(p, look.glareOffset, look.glareSide, look.glareBlur, look.glareOpacity);
    }
    p.restore();
}

} // namespace mavrel::editor
