#pragma once
// Painting helpers for shapes: fill and border in one call, an inner shadow drawn inside a shape, and an outer
// shadow that shows only outside a shape (a translucent shape never shows its own shadow through itself).
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace mavrel::kit::shapes {

// The shape filled, then its outline: centred on the edge, or (inner) wholly inside it.
void fillAndStroke(QPainter& p, const QPainterPath& shape, const QBrush& fill, const QBrush& border, double lineWidth, bool inner);

// The shape shrunk by `inset` on every side (grown for a negative value).
QPainterPath inset(const QPainterPath& shape, double inset);

// The colour where the image covers, in proportion to its alpha (a stencil filled with the colour).
QImage tinted(const QImage& coverage, const QColor& color);

// A Gaussian-like blur (three box passes) of an image's alpha.
QImage blurredAlpha(const QImage& image, double radius);

// The colour shows in the band between the outline and the inset, offset and blurred copy of the shape.
void paintInnerShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double thickness, QPointF offset, double blur);

// A drop shadow of the shape (inset by 1 point unless `noPad`), masked so that it shows only outside the shape
// (inset by 0.5 point unless `noPad`) and within three radii of it.
void paintBoxShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, double x, double y, bool noPad = false);

// paintBoxShadow's shadow kept between paints: the blur is made again only when the shape (by its form, not its
// place), the colour, the radius or the offset change, so a widget repainted for its content does not blur its frame again.
class KeptBoxShadow {
public:
    void paint(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, double x, double y, bool noPad = false);
    // How many times the shadow was blurred so far.
    int blurs() const { return blurs_; }

private:
    QPainterPath form_; // the shape moved to the origin
    QColor color_;
    double radius_ = -1;
    QPointF shift_;
    bool noPad_ = false;
    QImage shadow_;     // tinted, blurred; placed at the shape's corner plus offset_
    QPointF offset_;
    QPainterPath allowed_; // the clip, relative to the shape's corner
    int blurs_ = 0;
};

// Lets a widget grow without limit along the given axes (the others keep their preferred size).
void flexFrame(QWidget* widget, Qt::Orientations axes);

} // namespace mavrel::kit::shapes
