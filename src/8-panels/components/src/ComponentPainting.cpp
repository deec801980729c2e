/*
 * Turns text styles, colours and shapes into painter calls for the widget components. Colours and
 * font weights follow the RenderEnv handed in, or the one read from the widget, so preview mode
 * and dark appearance are settled here and not by each caller. Text runs from a TextStyle through
 * fontOf() to drawText(), and drawStyledText() adds the colour role and vibrancy on top. Bars take
 * their fill path from the geometry functions and are painted over a track. Helpers that set a
 * pen, clip, hint or composition mode wrap it in save() and restore(), so the caller's painter
 * state survives.
 */
#include "ComponentPainting.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Animations.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QToolTip>

#include <cmath>

namespace mavrel::components::detail {

using namespace mavrel::viewkit;

// Scales the opacity the colour already has instead of replacing it: a colour at 0.5 with `a` =
// 0.5 ends at 0.25. The clamp keeps factors above 1 or below 0 within the range Qt accepts.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
    return c;
}

// The inherited foreground of status items: the palette's window text, which the status view sets.
QColor foreground(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

QColor primary(const RenderEnv& env) { return colors::labelColor(appearance(env)); }
QColor secondary(const RenderEnv& env) { return colors::secondaryLabelColor(appearance(env)); }

// The flat colour of status texts: the soft label colour of the menu bar's vibrant appearance.
QColor softLabel(const RenderEnv& env)
{
    return colors::statusAccentColor().resolved(env.dark() ? AppearanceName::vibrantDark : AppearanceName::vibrantLight);
}

// In preview mode the colour comes from the widget's palette; otherwise the palette is ignored and
// only the light or dark environment decides.
QColor statusForeground(const QWidget* w)
{
    const RenderEnv env = renderEnv(w);
    return env.previewMode ? foreground(w) : softLabel(env);
}

QFont fontOf(const TextStyle& s)
{
    QFont f = s.font(systemFont(s.pointSize, s.weight));
    // Set last, so it replaces whatever size the style's font came with; textWidth() and
    // drawText() both measure through here and therefore agree.
    f.setPixelSize(s.pointSize); // design points are logical pixels
    return f;
}

double textWidth(const QString& text, const TextStyle& s) { return QFontMetricsF(fontOf(s)).horizontalAdvance(text); }

// One line of text in a rectangle; elided at its end when `elide` is set, else drawn whole (it may overflow).
void drawText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const QColor& color, Qt::Alignment align, bool elide)
{
    if (text.isEmpty())
        return;
    const QFont f = fontOf(s);
    p.save();
    p.setFont(f);
    p.setPen(color);
    QString shown = text;
    if (elide)
        shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, std::max(0.0, r.width()));
    // Vertical centring is added here, so callers pass only a horizontal alignment. TextDontClip
    // lets text that was not elided run past the rectangle.
    p.drawText(r, int(align | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    p.restore();
}

void drawStyledText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const RenderEnv& env, Qt::Alignment align, bool elide)
{
    // Only the placeholder role selects the secondary colour; each other role draws in the primary
    // one.
    const QColor c = s.colorRole == QPalette::PlaceholderText ? secondary(env) : primary(env);
    if (s.vibrancyLevel)
        paintVibrant(p, vibrancyLayers(env, *s.vibrancyLevel), [&](QPainter& q) { drawText(q, r, text, s, c, align, elide); });
    else
        drawText(p, r, text, s, c, align, elide);
}

// An image scaled to fit a box, centred, without distortion.
void drawFitted(QPainter& p, const QRectF& box, const QImage& image)
{
    if (image.isNull() || box.isEmpty())
        return;
    // Measured in logical units, so a high-density image is not taken for a larger one. A 40 by 20
    // image in a 16 by 16 box becomes 16 by 8, with 4 free above and below.
    const QSizeF s = image.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatio);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()), image);
    p.restore();
}

// Paints `content` as a silhouette in one colour (its coverage kept, its colours discarded).
void paintSilhouette(QPainter& p, const QSize& size, const QColor& color, const std::function<void(QPainter&)>& content)
{
    if (size.isEmpty())
        return;
    // The layer has the device's pixel density, so the silhouette stays sharp: 18 by 18 at a ratio
    // of 2 is painted on 36 by 36 pixels. Without a device the ratio is 1.
    const double dpr = p.device() ? std::max(1.0, p.device()->devicePixelRatioF()) : 1.0;
    QImage layer(size * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        content(lp);
        // SourceIn multiplies the flat colour by the alpha already in the layer, so it must follow
        // the content. The enclosing block ends the layer's painter before the image is drawn.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    }
    p.drawImage(QPointF(0, 0), layer);
}

// The panel texts read the preview mode for their weights.
TextStyle titleStyle(const RenderEnv& e) { return panelTitleStyle(e.previewMode); }
TextStyle valueStyle(const RenderEnv& e) { return panelValueStyle(e.previewMode); }
TextStyle detailStyle(const RenderEnv& e)
{
    TextStyle s = panelDetailTitleStyle(e.previewMode);
    if (e.previewMode)
        s.colorRole = QPalette::PlaceholderText; // shown in the secondary colour
    return s;
}

// Returns true for each tooltip event, shown or not, and false for other events, which the caller
// still has to handle. `titleRect` must be in the widget's own coordinates, as the event position
// is.
bool showTitleToolTip(QWidget* w, QEvent* e, const QRectF& titleRect, const std::optional<QString>& title)
{
    if (e->type() != QEvent::ToolTip)
        return false;
    auto* he = static_cast<QHelpEvent*>(e);
    if (title && !renderEnv(w).previewMode && titleRect.contains(he->pos()))
        QToolTip::showText(he->globalPos(), plainToolTip(*title), w);
    else {
        // Hides a tip left over from the title once the pointer is elsewhere; ignoring the event
        // lets a parent widget answer it.
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}


// An empty stop list becomes fully transparent, because a QGradient without stops would paint
// black to white. verticalGradient() does the same.
QLinearGradient horizontalGradient(const QGradientStops& stops, double x0, double x1)
{
    QLinearGradient g(x0, 0, x1, 0);
    g.setStops(stops.isEmpty() ? QGradientStops{{0, Qt::transparent}, {1, Qt::transparent}} : stops);
    return g;
}

QLinearGradient verticalGradient(const QGradientStops& stops, double y0, double y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setStops(stops.isEmpty() ? QGradientStops{{0, Qt::transparent}, {1, Qt::transparent}} : stops);
    return g;
}

// The faint track of panel bars, through the vibrancy of its level.
void paintTrack(QPainter& p, const QPainterPath& area, const RenderEnv& env, double level)
{
    const QColor faint = resolved(colors::panelBarBackground(), env);
    paintVibrant(p, vibrancyLayers(env, level), [&](QPainter& q) { q.fillPath(area, faint); });
}

// A border stroked inside a rounded outline, overlay-blended.
void paintInnerBorder(QPainter& p, const QRectF& r, double radius, const RenderEnv& env)
{
    const QPainterPath outer = continuousRoundedRect(r, radius);
    // Subtracting the shape inset by 0.5 leaves a ring 0.5 wide. The inner radius shrinks by the
    // same amount so the ring stays even round the corners.
    const QPainterPath ring = outer.subtracted(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(env.previewMode ? 0.5 : 1);
    p.fillPath(ring, resolved(colors::panelBarBorder(), env));
    p.restore();
}

// The bar takes the full width of `r` and is centred in its height: thickness 6 in a rectangle 20
// high covers 7 to 13 from the top.
void paintBarIndicator(QPainter& p, const QRectF& r, double fraction, double thickness, const QColor& color, double radius, const RenderEnv& env)
{
    const QRectF bar(r.left(), r.center().y() - thickness / 2, r.width(), thickness);
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = continuousRoundedRect(bar, radius);
    p.setClipPath(clip);
    paintTrack(p, clip, env, 0.65);
    // The fill path starts at (0, 0), so the origin moves to the bar. This comes after the clip
    // and the track, which are given in the coordinates of `r`; the clip already set stays where
    // it was.
    p.translate(bar.topLeft());
    p.fillPath(barIndicatorFill(fraction, bar.size(), radius), color);
    p.restore();
}

} // namespace mavrel::components::detail
