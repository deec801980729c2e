/*
 * Draws the surfaces of a card: a border, a background made of blended layers, and a material view
 * that paints nothing itself. The border and background split into a function that works out
 * rectangles with their strengths, and a paint event that fills them in order. The background
 * keeps its layer list between paints, so updateAppearance() has to run after a change of dark
 * mode or vibrancy, while a resize rebuilds the frames by itself.
 */
#include "mavrel/ui/views/CardSurfaces.h"

#include "mavrel/kit/Material.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QPaintEvent>

namespace mavrel::ui {

// ---- border ----

BorderView::BorderView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

// Without hairline the whole dirty area is filled. With it, two half-point strips lie along the
// bottom edge: at a height of 40, 39.5 to 40 at full strength and 39 to 39.5 at 0.3, which softens
// the line's upper side.
std::vector<BorderView::Strip> BorderView::strips(const QRectF& dirty, double height, bool hairline)
{
    if (!hairline)
        return {{dirty, 1}};
    return {{QRectF(dirty.left(), height - 0.5, dirty.width(), 0.5), 1}, {QRectF(dirty.left(), height - 1.0, dirty.width(), 0.5), 0.3}};
}

void BorderView::paintEvent(QPaintEvent* event)
{
    if (!color)
        return;
    QPainter p(this);
    p.setClipRect(rect());
    for (const Strip& s : strips(QRectF(event->rect()), height(), isHairline)) {
        QColor c = *color;
        // Scales the colour's own alpha instead of replacing it: a colour at 0.5 gives 0.15 in the
        // fainter strip.
        c.setAlphaF(float(c.alphaF() * s.alpha));
        p.fillRect(s.rect, c);
    }
}

// ---- card background ----

QPainter::CompositionMode compositionMode(CardBackgroundView::Blend blend)
{
    switch (blend) {
    case CardBackgroundView::Blend::plusLighter: return QPainter::CompositionMode_Plus;
    case CardBackgroundView::Blend::plusDarker: return QPainter::CompositionMode_Multiply;
    case CardBackgroundView::Blend::sourceOver: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

CardBackgroundView::CardBackgroundView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    updateAppearance();
}

// The list is in paint order, bottom layer first. A layer's opacity multiplies the alpha of its
// colour, so the band in the plain dark look ends up at 0.3 × 0.7 = 0.21.
std::vector<CardBackgroundView::Layer> CardBackgroundView::layers(bool dark, bool vibrant, QSizeF size)
{
    using R = Layer::Role;
    const QRectF all(QPointF(0, 0), size);
    const QRectF band(0, 0, size.width(), bandHeight);
    auto gray = [](double g, double a) { return QColor::fromRgbF(float(g), float(g), float(g), float(a)); };
    if (dark && vibrant)
        return {{R::fill, all, QColor(0, 0, 0), 0.2, Blend::sourceOver}, {R::band, band, gray(0, 0.1), 1, Blend::sourceOver}};
    if (dark)
        return {{R::fill, all, gray(0.3, 0.25), 1, Blend::sourceOver}, {R::band, band, gray(0.3, 0.3), 0.7, Blend::sourceOver}};
    if (vibrant)
        return {{R::fill, all, gray(0.141176, 1), 0.5, Blend::plusLighter},
                {R::highlight, all, gray(1, 0.34), 1, Blend::sourceOver},
                {R::band, band, gray(0.968627, 1), 1, Blend::plusDarker}};
    return {{R::fill, all, gray(0.8, 0.2), 1, Blend::sourceOver}, {R::band, band, gray(0.4, 0.3), 0.2, Blend::sourceOver}};
}

void CardBackgroundView::updateAppearance()
{
    // The look is remembered so that resizeEvent rebuilds the frames for the same one; a new
    // isVibrant takes effect only through this method.
    builtDark_ = isDarkMode();
    builtVibrant_ = isVibrant;
    layers_ = layers(builtDark_, builtVibrant_, QSizeF(size()));
    update();
}

void CardBackgroundView::resizeEvent(QResizeEvent*)
{
    // The fill and highlight stretch, the band keeps to the top at its height.
    layers_ = layers(builtDark_, builtVibrant_, QSizeF(size()));
}

void CardBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedPath(QRectF(rect()), cornerRadius, allCorners));
    for (const Layer& l : layers_) {
        // Opacity and mode are set anew for each layer, so none inherits those of the layer
        // before.
        p.setOpacity(l.opacity);
        p.setCompositionMode(compositionMode(l.blend));
        p.fillRect(l.frame, l.color);
    }
}

// ---- card material ----

CardMaterialView::CardMaterialView(QWidget* parent) : QWidget(parent)
{
    // The material is switched off: the view shows what lies beneath it.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

QString CardMaterialView::debugDescription() const
{
    QString d;
    // The temporary QDebug ends with this statement and has then written everything to d; a named
    // one could still hold text back when d is read below.
    QDebug(&d).nospace() << "<" << metaObject()->className() << ": " << static_cast<const void*>(this) << "; material: contentBackground; blendingMode: withinWindow>";
    return kit::NSMaterialView::rewriteMaterialDescription(d);
}

} // namespace mavrel::ui
