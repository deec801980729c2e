/*
 * Paints a soft elliptical glow in the accent colour behind the other children of a widget.
 * auroraGeometry turns the parameters into a centre, radius and scale, and paintAurora fills a
 * radial gradient from them. The view keeps two insets, the one asked for and the one drawn now,
 * and setParameters animates the second towards the first. At rest paintEvent copies from an image
 * that backdrop() rebuilds when its key changes; while the inset moves, the glow is painted
 * directly and the image dropped. An event filter on the parent keeps the view at the parent's
 * size and at the bottom of the stack.
 */
#include "mavrel/viewkit/Aurora.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/viewkit/Environment.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mavrel::viewkit {

namespace {
// Has to run before any clamping: std::clamp passes NaN through, and it would then reach the
// painter.
double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}
} // namespace

AuroraGeometry auroraGeometry(QSizeF size, const AuroraParameters& p)
{
    AuroraGeometry g;
    const double w = finiteOr(size.width(), 0);
    const double h = finiteOr(size.height(), 0);
    const double inset = finiteOr(p.leadingInset, 0);
    const double available = w - inset;
    g.opacity = std::clamp(finiteOr(p.intensity, 0), 0.0, 1.0);
    // With a width of 1000, an inset of 200 and a height of 400, x is 200 + 800 × 0.5 = 600 and,
    // at an offset of −0.44, y is 400 × 0.06 = 24, just under the top edge.
    g.centre = QPointF(inset + available * 0.5, h * (finiteOr(p.verticalOffset, -0.44) + 0.5));
    // No width beside the inset: nothing to draw (a negative radius would turn the gradient inside out).
    g.radius = std::max(0.0, available * finiteOr(p.feather, 0));
    g.scaleX = finiteOr(p.width, 0);
    g.scaleY = finiteOr(p.height, 0);
    // A scale of zero or less is folded into a radius of 0, the same result as having no width
    // beside the inset.
    if (g.scaleX <= 0 || g.scaleY <= 0)
        g.radius = 0;
    g.fillRect = QRectF(0, -10, w, h + 20);
    return g;
}

QGradientStops ultraSmoothRadialManual(const QColor& from, const QColor& to)
{
    // The 17 factors sit at 0, 0.05 and so on up to 0.80, and `to` closes the ramp at 0.85, hence
    // 18 stops. A `from` alpha of 0.34 is 0.34 × 0.50 = 0.17 at position 0.40. The loop bound must
    // follow the table's length.
    static constexpr double factors[] = {1, 0.98, 0.95, 0.90, 0.85, 0.78, 0.70, 0.60, 0.50, 0.40, 0.30, 0.22, 0.15, 0.10, 0.06, 0.03, 0.01};
    QGradientStops stops;
    stops.reserve(18);
    for (int i = 0; i < 17; ++i) {
        QColor c = from;
        c.setAlphaF(float(from.alphaF() * factors[i]));
        stops.append({i * 0.05, c});
    }
    stops.append({0.85, to});
    return stops;
}

QColor contentBackgroundColor(bool dark)
{
    return dark ? QColor(10, 10, 10) : QColor(248, 247, 245);
}

QColor auroraGlowColor(bool dark)
{
    QColor c = colors::controlAccentColor();
    // Replaces whatever alpha the accent colour carries; the glow is a little stronger on the dark
    // background.
    c.setAlphaF(dark ? 0.34f : 0.26f);
    return c;
}

void paintAurora(QPainter& painter, const QRectF& rect, const AuroraParameters& parameters, const QColor& glow)
{
    const AuroraGeometry g = auroraGeometry(rect.size(), parameters);
    if (g.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the opacity the caller has set, so a faded painter fades the glow too.
    painter.setOpacity(painter.opacity() * g.opacity);
    painter.translate(rect.topLeft());
    // Moving to the centre, scaling and moving back keeps the centre fixed: at a horizontal scale
    // of 2, a point 50 to its right lands 100 to its right. This stretches the round gradient into
    // an ellipse.
    painter.translate(g.centre);
    painter.scale(g.scaleX, g.scaleY);
    painter.translate(-g.centre);
    QRadialGradient gradient(g.centre, g.radius);
    QColor clear = glow;
    clear.setAlpha(0);
    gradient.setStops(ultraSmoothRadialManual(glow, clear));
    painter.fillRect(g.fillRect, gradient);
    painter.restore();
}

AuroraBackgroundView::AuroraBackgroundView(const AuroraParameters& parameters, bool withContentBackground, QWidget* parent)
    : QWidget(parent), target_(parameters), drawnInset_(parameters.leadingInset), withContentBackground_(withContentBackground)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then skips clearing the area first, so paintEvent has to cover every pixel itself. That
    // holds only when the content background is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent, withContentBackground);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        lower();
    }
}

void AuroraBackgroundView::setParameters(const AuroraParameters& parameters)
{
    // Compared before target_ is overwritten. Only the inset is animated; the other parameters
    // take effect with the next repaint.
    const bool insetChanged = parameters.leadingInset != target_.leadingInset;
    target_ = parameters;
    if (insetChanged) {
        if (!insetAnimation_) {
            insetAnimation_ = new QVariantAnimation(this);
            connect(insetAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                drawnInset_ = v.toDouble();
                update();
            });
        }
        insetAnimation_->stop();
        const auto& quick = kit::presets::defaultQuick();
        // Starts from the inset on screen, not the previous target, so a change in mid-flight does
        // not jump: going from 0 to 200 and redirected to 40 at 80, it runs from 80 to 40.
        insetAnimation_->setStartValue(drawnInset_);
        insetAnimation_->setEndValue(parameters.leadingInset);
        insetAnimation_->setDuration(int(quick.durationSeconds() * 1000));
        insetAnimation_->setEasingCurve(quick.easingCurve());
        insetAnimation_->start();
    }
    update();
}

bool AuroraBackgroundView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            lower(); // stay behind children added later
    }
    return QWidget::eventFilter(watched, event);
}

const QImage& AuroraBackgroundView::backdrop(const Drawn& key)
{
    if (cached_.isNull() || !(cachedFor_ == key)) {
        // Rounded up so the image reaches the last partial pixel: 301 points at a scale of 1.5
        // need 452 pixels, not 451.
        const QSize pixels(int(std::ceil(key.size.width() * key.scale)), int(std::ceil(key.size.height() * key.scale)));
        cached_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cached_.setDevicePixelRatio(key.scale);
        cached_.fill(withContentBackground_ ? contentBackgroundColor(key.dark) : QColor(Qt::transparent));
        QPainter p(&cached_);
        paintAurora(p, QRectF(QPointF(0, 0), QSizeF(key.size)), key.parameters, QColor::fromRgba(key.glow));
        cachedFor_ = key;
    }
    return cached_;
}

void AuroraBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const bool dark = renderEnv(this).dark();
    AuroraParameters drawn = target_;
    drawn.leadingInset = drawnInset_;
    const QColor glow = auroraGlowColor(dark);
    // While the glow moves every frame differs: drawn directly, nothing kept.
    if (insetAnimation_ && insetAnimation_->state() == QAbstractAnimation::Running) {
        // Frees the image during the movement; the first paint after it finds a null image and
        // rebuilds it.
        cached_ = QImage();
        if (withContentBackground_)
            p.fillRect(rect(), contentBackgroundColor(dark));
        paintAurora(p, QRectF(rect()), drawn, glow);
        return;
    }
    const Drawn key{size(), std::max<qreal>(1, devicePixelRatioF()), dark, drawn, glow.rgba()};
    const QImage& image = backdrop(key);
    const qreal s = key.scale;
    // With the content background the image already holds the final pixels and can replace what is
    // there; without it the glow has to blend over what lies behind.
    p.setCompositionMode(withContentBackground_ ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    // In bands under 96 device rows: the raster engine hands taller copies to its worker threads, which wakes
    // them all for what one thread copies in microseconds, every time a card on top draws a new reading.
    const int band = std::max(1, int(64 / s));
    for (const QRect& area : event->region())
        for (int y = area.top(); y <= area.bottom(); y += band) {
            // The target is in logical units and the source in image pixels, hence the factor s.
            // At a scale of 2 a band is 32 rows, so an area 100 high is copied as 32, 32, 32 and
            // 4; the + 1 is there because QRect::bottom() is the last row inside.
            const QRect part(area.left(), y, area.width(), std::min(band, area.bottom() + 1 - y));
            p.drawImage(QRectF(part), image, QRectF(part.x() * s, part.y() * s, part.width() * s, part.height() * s));
        }
}

AuroraBackgroundView* auroraBackgroundWithNoise(QWidget* view, double leadingInset, double intensity, double width, double height,
                                                double verticalOffset, double feather)
{
    // The inset comes second here but last in auroraBackground. All the values are doubles, so
    // swapped arguments would compile unnoticed. `view` becomes the parent and so owns the result.
    return new AuroraBackgroundView({leadingInset, intensity, width, height, verticalOffset, feather}, true, view);
}

AuroraBackgroundView* auroraBackground(QWidget* view, double intensity, double width, double height, double verticalOffset, double feather,
                                       double leadingInset)
{
    return new AuroraBackgroundView({leadingInset, intensity, width, height, verticalOffset, feather}, false, view);
}

} // namespace mavrel::viewkit
