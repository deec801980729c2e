/*
 * Turns the render environment into appearance names and layer opacities, and paints layered
 * content, masks and symbols with them. A symbol travels from an SVG resource through a cache of
 * texts per weight to a rendered mask, which paintSymbol then fills with a brush. The mask
 * supplies coverage alone, so the colour comes entirely from the brush.
 */
#include "mavrel/viewkit/Painting.h"

#include <QFile>
#include <QHash>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <mutex>

static void initSymbolResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this small function sits
    // at global scope and symbolPath calls it from within one.
    Q_INIT_RESOURCE(symbols);
}

namespace mavrel::viewkit {

AppearanceName appearance(const RenderEnv& env)
{
    if (env.increasedContrast)
        return env.dark() ? AppearanceName::accessibilityHighContrastDarkAqua : AppearanceName::accessibilityHighContrastAqua;
    return env.dark() ? AppearanceName::darkAqua : AppearanceName::aqua;
}

VibrancyLayers vibrancyLayers(const RenderEnv& env, double level, QPainter::CompositionMode mode, double blendOpacity)
{
    // Reduced transparency or raised contrast gives a single opaque pass in normal mode. Otherwise
    // a level of 0.5 leaves the front pass at half opacity, and a level of 1 removes it.
    if (env.reduceTransparency || env.increasedContrast)
        return {QPainter::CompositionMode_SourceOver, 1, 0};
    return {mode, blendOpacity, 1 - level};
}

void paintVibrant(QPainter& p, const VibrancyLayers& layers, const std::function<void(QPainter&)>& content)
{
    auto layer = [&](QPainter::CompositionMode mode, double opacity) {
        // Content runs once for each pass with a positive opacity, so it must draw the same thing
        // each time. The negated test also skips NaN. Opacity multiplies what the painter already
        // has: 0.5 on top of 0.5 paints at 0.25.
        if (!(opacity > 0))
            return;
        p.save();
        p.setCompositionMode(mode);
        p.setOpacity(p.opacity() * std::min(opacity, 1.0));
        content(p);
        p.restore();
    };
    layer(layers.backMode, layers.backOpacity);
    layer(QPainter::CompositionMode_SourceOver, layers.frontOpacity);
}

QImage inverseMasked(const QImage& content, const QImage& mask)
{
    QImage out = content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut keeps content where the mask is clear and erases it where the mask is opaque;
    // the mask's colours do not matter. The mask is stretched over the content's logical size.
    p.drawImage(QRectF(QPointF(0, 0), out.deviceIndependentSize()), mask);
    return out;
}

QColor adjusted(const QColor& c, double brightness, double contrast)
{
    // Brightness is added before contrast spreads the value around the midpoint. With no
    // brightness and contrast 2, 0.6 becomes 0.7 and 0.2 falls to -0.1, which is held at 0. Alpha
    // passes through unchanged.
    auto f = [&](double v) { return std::clamp((v + brightness - 0.5) * contrast + 0.5, 0.0, 1.0); };
    QColor out = QColor::fromRgbF(float(f(c.redF())), float(f(c.greenF())), float(f(c.blueF())), c.alphaF());
    return out;
}

// --- Symbols

namespace {

double strokeWidth(SymbolWeight w)
{
    switch (w) {
    case SymbolWeight::light: return 1.5;
    case SymbolWeight::regular: return 1.85;
    case SymbolWeight::medium: return 2.1;
    case SymbolWeight::semibold: return 2.4;
    }
    // Equals the width that svgFor replaces, so an unlisted weight leaves the drawing as it is.
    return 2;
}

QString symbolPath(const QString& name)
{
    static std::once_flag once;
    std::call_once(once, initSymbolResources);
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// The SVG text of a symbol at a weight: the set draws with strokes, so weight is the stroke width.
QByteArray svgFor(const QString& name, SymbolWeight weight)
{
    // A file that cannot be opened is cached as an empty text too and is not tried again. The hash
    // has no lock, so calls from several threads must not overlap.
    static QHash<QString, QByteArray> cache;
    const QString key = name + QChar(u'@') + QString::number(int(weight));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFile f(symbolPath(name));
    QByteArray svg;
    if (f.open(QIODevice::ReadOnly)) {
        svg = f.readAll();
        svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + "\"");
        svg.replace("currentColor", "#000");
    }
    cache.insert(key, svg);
    return svg;
}

} // namespace

bool hasSymbol(const QString& name) { return !name.isEmpty() && QFile::exists(symbolPath(name)); }

// Rounds to half a unit: 16 gives 18.72 and becomes 18.5, 13 gives 15.21 and becomes 15.
double symbolSide(double pointSize) { return std::round(pointSize * 1.17 * 2) / 2; }

QImage symbolMask(const QString& name, QSizeF size, SymbolWeight weight, double dpr)
{
    // Rounding up keeps a fractional side from being cut: 18.5 needs 19 pixels at ratio 1 and 37
    // at ratio 2. An unknown or invalid symbol yields this image fully transparent.
    const QSize px(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(dpr);
    const QByteArray svg = hasSymbol(name) ? svgFor(name, weight) : QByteArray();
    if (svg.isEmpty())
        return img;
    QSvgRenderer r(svg);
    if (!r.isValid())
        return img;
    QPainter p(&img);
    r.render(&p, QRectF(QPointF(0, 0), size));
    return img;
}

void paintSymbol(QPainter& p, const QRectF& box, double side, const QString& name, const QBrush& brush, SymbolWeight weight)
{
    if (!hasSymbol(name) || !(side > 0) || !std::isfinite(side) || box.isEmpty())
        return;
    const double dpr = p.device() ? std::max(1.0, p.device()->devicePixelRatioF()) : 1.0;
    QImage glyph = symbolMask(name, QSizeF(side, side), weight, dpr);
    // The brush is laid over the whole box, then kept only where the glyph covers.
    QImage layer(QSize(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.drawImage(QPointF((box.width() - side) / 2, (box.height() - side) / 2), glyph);
        // SourceIn keeps the brush only under the glyph's coverage. The translation lets the fill
        // use the caller's coordinates, so a gradient set up for the box lines up with it.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.translate(-box.topLeft());
        lp.fillRect(box, brush);
    }
    p.drawImage(box.topLeft(), layer);
}

SymbolWeight symbolWeight(QFont::Weight w)
{
    if (w <= QFont::Light)
        return SymbolWeight::light;
    if (w < QFont::Medium)
        return SymbolWeight::regular;
    if (w < QFont::DemiBold)
        return SymbolWeight::medium;
    return SymbolWeight::semibold;
}

QFont systemFont(double pointSize, QFont::Weight weight)
{
    // A point of the design is one logical pixel, as everywhere else the views measure.
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(pointSize))));
    f.setWeight(weight);
    return f;
}

} // namespace mavrel::viewkit
