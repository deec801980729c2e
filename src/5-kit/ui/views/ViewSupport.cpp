#include "mavrel/ui/views/ViewSupport.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/TextMetrics.h"
#include "mavrel/support/ViewScheme.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QEvent>
#include <QPaintEngine>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <tuple>

namespace mavrel::ui {

ImageRef makeImage(QImage image)
{
    return std::make_shared<const QImage>(std::move(image));
}

ImageRef assetImage(const ImageAsset& asset, QSize size, std::optional<QColor> tint)
{
    // Keyed by name, size and tint so that a model built twice from the same asset compares equal.
    using Key = std::tuple<QString, int, int, QRgb, bool>;
    static std::map<Key, ImageRef> cache;
    const Key key{asset.name(), size.width(), size.height(), tint ? tint->rgba() : 0u, tint.has_value()};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const std::optional<QIcon> icon = assets::imageNamed(asset.name());
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    if (icon) {
        QPainter p(&image);
        icon->paint(&p, QRect(QPoint(0, 0), size));
        if (tint) {
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.fillRect(QRect(QPoint(0, 0), size), *tint);
        }
    }
    ImageRef ref = makeImage(std::move(image));
    cache.emplace(key, ref);
    return ref;
}

QColor ColorRef::resolved() const
{
    const AppearanceName appearance = currentAppearance();
    const bool dark = isDarkMode();
    switch (role) {
    case Role::fixed:
        return color;
    case Role::accent:
        return colors::controlAccentColor();
    case Role::separator:
        return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    case Role::tertiaryFill:
        return dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 10);
    case Role::barBackground:
        return colors::barBackgroundColor();
    case Role::secondaryShimmer:
        return colors::secondaryShimmerColor();
    case Role::alternatingBackground:
        return colors::alternatingContentBackgroundColor(1, appearance);
    case Role::systemGreen:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case Role::systemBlue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case Role::systemGray:
        return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    case Role::label:
        return colors::labelColor(appearance);
    case Role::secondaryLabel:
        return colors::secondaryLabelColor(appearance);
    case Role::clear:
        return Qt::transparent;
    }
    return color;
}

ColorRef ColorRef::withAlpha(double alpha) const
{
    QColor c = resolved();
    c.setAlphaF(alpha);
    return fixedColor(c);
}

size_t hashColor(const ColorRef& c, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(c.role), c.color.isValid() ? c.color.rgba() : 0u, c.color.isValid());
}

size_t hashImage(const ImageRef& image, size_t seed)
{
    return qHash(reinterpret_cast<quintptr>(image.get()), seed);
}

namespace {
int64_t measuredTexts = 0;

// What a fit measures, kept per font (and text): the cards set the same labels up every second with mostly the
// same texts, and shaping a text is most of what fitting costs. A font's measures hold for the process (the
// application's fonts change by being other fonts). Bounded: emptied when full.
template <class Key, class Value>
class MeasureCache {
public:
    template <class Measure>
    Value get(const Key& key, Measure&& measure)
    {
        if (auto it = cache_.constFind(key); it != cache_.constEnd())
            return *it;
        if (cache_.size() >= 1024)
            cache_.clear();
        ++measuredTexts;
        return *cache_.insert(key, measure());
    }

private:
    QHash<Key, Value> cache_;
};

} // namespace

double textAdvance(const QFont& font, const QString& text)
{
    static MeasureCache<std::pair<QFont, QString>, double> cache;
    return cache.get({font, text}, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}

PlainLabel::PlainLabel(QWidget* parent, ColorRef color) : QLabel(parent), color_(color)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setLabelColor(this, color_.resolved());
}

void PlainLabel::setColor(ColorRef color)
{
    color_ = color;
    setLabelColor(this, color_.resolved());
}

void PlainLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A new application palette reaches a widget as its own palette's change (the application's change itself never
    // comes here). Setting the colour again changes the palette once more, and then nothing.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::ThemeChange)
        setLabelColor(this, color_.resolved());
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    const QString full = text();
    // The advance as QFontMetrics rounds it, looked up: a label repaints with the text its fit has just measured.
    if (wordWrap() || textFormat() != Qt::PlainText || full.isEmpty() || qRound(textAdvance(font(), full)) <= contentsRect().width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()), fontMetrics().elidedText(full, Qt::ElideRight, contentsRect().width()));
}

namespace {
// The record rides on the view as a child object, so it goes with the view and costs nothing elsewhere.
// (No meta-object of its own, so it is found by name and checked by its C++ type.)
class DrawnTextLog : public QObject {
public:
    explicit DrawnTextLog(QWidget* view) : QObject(view) { setObjectName(name()); }
    static QString name() { return QStringLiteral("mavrel.drawnTexts"); }
    std::vector<DrawnText> texts;
};

DrawnTextLog* drawnTextLogOf(const QWidget* view)
{
    return view ? dynamic_cast<DrawnTextLog*>(view->findChild<QObject*>(DrawnTextLog::name(), Qt::FindDirectChildrenOnly)) : nullptr;
}

constexpr const char* recordDrawnTextsProperty = "mavrel.recordDrawnTexts";
// How many roots ask for a record: while none does (an ordinary run), a paint looks at no widget's properties.
int recordingRoots = 0;

bool recordsDrawnTexts(const QWidget* view)
{
    return recordingRoots != 0 && inheritedProperty(view, recordDrawnTextsProperty).toBool();
}
} // namespace

void recordDrawnTexts(QWidget* root, bool on)
{
    if (root->property(recordDrawnTextsProperty).toBool() == on)
        return;
    recordingRoots += on ? 1 : -1;
    root->setProperty(recordDrawnTextsProperty, on ? QVariant(true) : QVariant());
}

void beginDrawnTexts(QWidget* view)
{
    if (auto* log = drawnTextLogOf(view))
        log->texts.clear();
}

void drawRecordedText(QPainter& painter, QWidget* view, const QRectF& rect, int flags, const QString& text,
                      const std::optional<QString>& shown)
{
    const QString& drawn = shown ? *shown : text;
    painter.drawText(rect, flags, drawn);
    if (!view || !recordsDrawnTexts(view))
        return;
    auto* log = drawnTextLogOf(view);
    if (!log)
        log = new DrawnTextLog(view);
    log->texts.push_back({rect, flags, text, drawn, painter.font()});
}

std::vector<DrawnText> drawnTexts(const QWidget* view)
{
    const auto* log = drawnTextLogOf(view);
    return log ? log->texts : std::vector<DrawnText>{};
}

namespace {
void setPointSizeIfChanged(QLabel* label, double points)
{
    QFont f = label->font();
    if (f.pointSizeF() == points)
        return;
    f.setPointSizeF(points);
    label->setFont(f);
}

// Whether every glyph of a label's font, from the tallest capital to the deepest descender, lands inside a line of
// height `h` when centred as a label centres it (half a pixel over at either edge allowed).
bool inkFitsLineHeight(const QFont& font, double h) { return centredInkHeight(font) <= h + 1; }
} // namespace

int64_t fitMeasurements() { return measuredTexts; }

bool fitTitleAndValue(QLabel* title, double titlePoints, QLabel* value, double valuePoints, const QRect& line, int gap,
                      const QString& titleFit, const QString& valueFit)
{
    // Sizes go down in half points until the pair fits, to 8 points at most; the step is found by measuring
    // fonts, and only the size chosen is set on the labels (each set lays a label out again).
    const double smallest = std::min(titlePoints, value ? valuePoints : titlePoints);
    const int lastStep = smallest <= 8 ? 0 : int(std::ceil((smallest - 8) / 0.5));
    QFont titleFont = title->font();
    QFont valueFont = value ? value->font() : QFont();
    auto valueWidthAt = [&](int step) {
        if (!value || value->text().isEmpty())
            return 0;
        valueFont.setPointSizeF(valuePoints - step * 0.5);
        return int(std::ceil(textAdvance(valueFont, value->text()))) + 1;
    };
    // The widest of the label's own text and the one it is fitted for.
    auto need = [](const QFont& font, const QString& own, const QString& fit) {
        return std::max(own.isEmpty() ? 0.0 : textAdvance(font, own), fit.isEmpty() ? 0.0 : textAdvance(font, fit));
    };
    auto fitsAt = [&](int step) {
        titleFont.setPointSizeF(titlePoints - step * 0.5);
        const double titleNeed = need(titleFont, title->text(), titleFit);
        int valueNeed = 0;
        if (value) {
            valueFont.setPointSizeF(valuePoints - step * 0.5);
            const double v = need(valueFont, value->text(), valueFit);
            valueNeed = v > 0 ? int(std::ceil(v)) + 1 : 0;
        }
        const bool across = titleNeed + valueNeed + (value ? gap : 0) <= line.width();
        return across && inkFitsLineHeight(titleFont, line.height()) && (!value || inkFitsLineHeight(valueFont, line.height()));
    };
    // The largest size that fits (smaller sizes fit at least as well), else the smallest.
    int step = 0;
    bool fits = true;
    if (!fitsAt(0)) {
        int lo = 1, hi = lastStep;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (fitsAt(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        step = std::min(lo, lastStep);
        fits = fitsAt(step);
    }
    setPointSizeIfChanged(title, titlePoints - step * 0.5);
    if (value)
        setPointSizeIfChanged(value, valuePoints - step * 0.5);
    const int valueW = std::min(valueWidthAt(step), line.width());
    if (value)
        value->setGeometry(line.right() + 1 - valueW, line.y(), valueW, line.height());
    title->setGeometry(line.x(), line.y(), std::max(0, line.width() - valueW - (value ? gap : 0)), line.height());
    return fits;
}

QLabel* makePlainLabel(QWidget* parent, double pointSize, int weight, ColorRef color)
{
    auto* label = new PlainLabel(parent, color);
    label->setFont(fontAt(pointSize, weight, label->font()));
    return label;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QPainterPath roundedPath(const QRectF& r, double radius, unsigned corners)
{
    const double rad = std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
    auto radiusAt = [&](unsigned corner) { return (corners & corner) ? rad : 0.0; };
    const double tl = radiusAt(minXMinY), tr = radiusAt(maxXMinY), bl = radiusAt(minXMaxY), br = radiusAt(maxXMaxY);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

BackgroundView::BackgroundView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void BackgroundView::setBackgroundColor(std::optional<ColorRef> color)
{
    if (backgroundColor_ == color)
        return;
    backgroundColor_ = std::move(color);
    update();
}

void BackgroundView::setupCardBackground()
{
    setBackgroundColor(ColorRef::named(ColorRef::Role::tertiaryFill));
    cornerRadius = 16;
    roundedCorners = allCorners;
    continuousCorners = true;
    borderWidth = 1;
    borderColor = ColorRef::named(ColorRef::Role::separator);
    update();
}

bool BackgroundView::isOpaqueFill() const
{
    return cornerRadius == 0 && backgroundColor_ && backgroundColor_->resolved().alphaF() == 1.0;
}

std::optional<QColor> BackgroundView::fillColor() const
{
    if (backgroundColorClosure)
        return backgroundColorClosure();
    if (backgroundColor_)
        return backgroundColor_->resolved();
    return std::nullopt;
}

void BackgroundView::paintBackground(QPainter& p, const QRectF& rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, cornerRadius > 0 && roundedCorners != 0);
    const double inset = borderWidth / 2;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    const QPainterPath path = roundedPath(r, std::max(0.0, cornerRadius - inset), roundedCorners);
    if (const std::optional<QColor> fill = fillColor(); fill && fill->alpha() > 0)
        p.fillPath(path, *fill);
    if (borderWidth > 0 && borderColor) {
        p.setPen(QPen(borderColor->resolved(), borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

void paintCached(QPainter& p, const QPointF& at, QSize size, const QString& key, const std::function<void(QPainter&)>& draw)
{
    if (size.isEmpty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    using Key = std::tuple<QString, int, int, int>;
    static std::map<Key, QImage> cache;
    const Key k{key, size.width(), size.height(), int(std::lround(dpr * 100))};
    auto it = cache.find(k);
    if (it == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        draw(ip);
        ip.end();
        it = cache.emplace(k, std::move(image)).first;
    }
    const QImage& image = it->second;
    // Only the parts the repaint exposes are copied: a figure that changes inside a card repaints a few pixels of
    // it. The copy goes in bands of 64 lines: Qt hands a blend of more lines to its drawing threads, and waking
    // them costs more than copying a card's part here.
    const QRect whole(QPoint(0, 0), image.size());
    auto copy = [&](const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); y += 64) {
            const QRect band(part.left(), y, part.width(), std::min(64, part.bottom() + 1 - y));
            p.drawImage(QRectF(at + QPointF(band.topLeft()) / dpr, QSizeF(band.size()) / dpr), image, QRectF(band));
        }
    };
    const QPaintEngine* engine = p.paintEngine();
    const QRegion exposed = engine ? engine->systemClip() : QRegion();
    bool invertible = false;
    const QTransform toLogical = p.deviceTransform().inverted(&invertible);
    if (exposed.isEmpty() || !invertible || p.deviceTransform().type() > QTransform::TxScale) {
        copy(whole);
        return;
    }
    for (const QRect& r : exposed) {
        const QRectF logical = toLogical.mapRect(QRectF(r)).translated(-at);
        // In the image's pixels, widened to whole pixels so the copy is exact.
        const int x0 = int(std::floor(logical.left() * dpr)), y0 = int(std::floor(logical.top() * dpr));
        const QRect part = whole.intersected(
            QRect(x0, y0, int(std::ceil(logical.right() * dpr)) - x0, int(std::ceil(logical.bottom() * dpr)) - y0));
        if (!part.isEmpty())
            copy(part);
    }
}

void paintTinted(QPainter& p, const QRectF& rect, const ImageRef& image, const QColor& color)
{
    if (!image || rect.isEmpty())
        return;
    const QSizeF size = image->deviceIndependentSize().scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage layer((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    lp.drawImage(QRectF(QPointF(0, 0), size), *image);
    lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    lp.fillRect(QRectF(QPointF(0, 0), size), color);
    lp.end();
    p.drawImage(target, layer);
}

void BackgroundView::paintCardLook(QPainter& p, const QRectF& rect)
{
    // Cards keep their size from frame to frame: the antialiased outline is drawn once and copied afterwards.
    const QColor fill = ColorRef::named(ColorRef::Role::tertiaryFill).resolved();
    const QColor border = ColorRef::named(ColorRef::Role::separator).resolved();
    const QSize size(int(std::ceil(rect.width())), int(std::ceil(rect.height())));
    const QString key = QStringLiteral("card %1 %2").arg(fill.rgba(), 0, 16).arg(border.rgba(), 0, 16);
    paintCached(p, rect.topLeft(), size, key, [&](QPainter& ip) {
        ip.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 15.5, 15.5);
        ip.fillPath(path, fill);
        ip.setPen(QPen(border, 1));
        ip.drawPath(path);
    });
}

void BackgroundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p, rect());
}

} // namespace mavrel::ui
