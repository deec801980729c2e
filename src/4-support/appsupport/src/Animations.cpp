#include "mavrel/support/Animations.h"

#include "tolvane/Log.h"

#include <rlottie.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

static void initAnimationResources()
{
    Q_INIT_RESOURCE(animations);
}

namespace mavrel {

namespace mavrelAnimation {
QString name(MavrelAnimation a)
{
    switch (a) {
    case MavrelAnimation::success: return QStringLiteral("checkSuccess");
    case MavrelAnimation::error: return QStringLiteral("crossError");
    case MavrelAnimation::rippleLoading: return QStringLiteral("rippleLoading");
    case MavrelAnimation::radar: return QStringLiteral("radar");
    case MavrelAnimation::heart: return QStringLiteral("heart");
    case MavrelAnimation::envelope: return QStringLiteral("envelope");
    case MavrelAnimation::checkStripes: return QStringLiteral("checkStripes");
    }
    return {};
}

std::optional<MavrelAnimation> named(const QString& text)
{
    for (auto a : {MavrelAnimation::success, MavrelAnimation::error, MavrelAnimation::rippleLoading, MavrelAnimation::radar,
                   MavrelAnimation::heart, MavrelAnimation::envelope, MavrelAnimation::checkStripes})
        if (name(a) == text)
            return a;
    return std::nullopt;
}

std::shared_ptr<rlottie::Animation> animation(MavrelAnimation a)
{
    static std::mutex m;
    static std::map<MavrelAnimation, std::shared_ptr<rlottie::Animation>> cache;
    std::lock_guard lock(m);
    if (auto it = cache.find(a); it != cache.end())
        return it->second;
    initAnimationResources();
    QFile f(":/animations/" + name(a) + ".json");
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    std::shared_ptr<rlottie::Animation> anim(rlottie::Animation::loadFromData(f.readAll().toStdString(), name(a).toStdString()).release());
    if (anim)
        cache[a] = anim;
    return anim;
}

QImage renderFrame(MavrelAnimation a, int frame, QSize size)
{
    auto anim = animation(a);
    if (!anim || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(size.width()),
                             static_cast<size_t>(size.height()), static_cast<size_t>(image.bytesPerLine()));
    anim->renderSync(static_cast<size_t>(std::max(0, frame)), surface);
    return image;
}

int frameCount(MavrelAnimation a)
{
    auto anim = animation(a);
    return anim ? static_cast<int>(anim->totalFrame()) : 0;
}

double frameRate(MavrelAnimation a)
{
    auto anim = animation(a);
    return anim ? anim->frameRate() : 0;
}
} // namespace mavrelAnimation

AppearanceObserver::AppearanceObserver()
{
    if (auto* app = QCoreApplication::instance()) {
        moveToThread(app->thread());
        app->installEventFilter(this);
    }
}

bool AppearanceObserver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        Q_EMIT appearanceChanged(watched);
    return QObject::eventFilter(watched, event);
}

namespace {
QStringList firstCharacters(const QString& text, int count)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (out.size() < count && start < text.size()) {
        int next = finder.toNextBoundary();
        if (next < 0)
            next = static_cast<int>(text.size());
        out.push_back(text.mid(start, next - start));
        start = next;
    }
    return out;
}

class TitleEngine : public QIconEngine {
public:
    explicit TitleEngine(QStringList letters) : letters_(std::move(letters)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // Without a painter there is nothing to draw into.
        if (!painter || !painter->isActive() || rect.isEmpty())
            return;
        // Glyph outlines at a large pixel size, fitted to the cells, so the result does not depend on the paint
        // device's resolution.
        constexpr double outlineSize = 60.0;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(static_cast<int>(outlineSize));
        font.setBold(true);
        // The 6 by 18 image keeps its proportions, centred in whatever rectangle it is drawn into.
        const double scale = std::min(rect.width() / double(StatusTitleImage::width), rect.height() / double(StatusTitleImage::height));
        const QRectF target(rect.left() + (rect.width() - StatusTitleImage::width * scale) / 2,
                            rect.top() + (rect.height() - StatusTitleImage::height * scale) / 2, StatusTitleImage::width * scale,
                            StatusTitleImage::height * scale);
        const double cell = StatusTitleImage::width;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        // Placed in device pixels: a letter only 6 or 7 pixels high reads when its top and baseline fall on whole
        // pixels; on half pixels every horizontal stroke smears over two rows.
        const QTransform device = painter->deviceTransform();
        const QTransform toLogical = device.inverted();
        const QRectF box = device.mapRect(target);
        const double left = std::round(box.left()), right = std::round(box.right());
        const double cellHeight = box.height() / 3;
        // Last letter in the bottom cell; every letter's ink spread over the full width. The capital height,
        // measured from the font, fills the cell less half a point above and below, at least a pixel above so
        // that letters stay apart, and their overshoot (the round top of a "C") stays inside the cell.
        constexpr double margin = 0.5;
        const double marginPixels = cellHeight * margin / cell;
        // The capital height from an outline, not the font's metrics, which round it: flat tops then land on the
        // pixel edge.
        QPainterPath capital;
        capital.addText(0, 0, font, QStringLiteral("H"));
        const double capHeight = std::max(1.0, -capital.boundingRect().top());
        for (int i = 0; i < letters_.size(); ++i) {
            const QString& letter = letters_[letters_.size() - 1 - i];
            QPainterPath glyph;
            glyph.addText(0, 0, font, letter);
            const QRectF ink = glyph.boundingRect();
            if (ink.width() <= 0 || ink.height() <= 0)
                continue; // a blank leaves its cell empty
            const double cellBottom = std::round(box.bottom() - i * cellHeight);
            const double cellTop = std::round(box.bottom() - (i + 1) * cellHeight);
            const double top = cellTop + std::max(1.0, std::ceil(marginPixels - 1e-6));
            const double bottom = cellBottom - std::floor(marginPixels + 1e-6);
            // A round foot or a tail below the baseline is fitted into the cell rather than cut at its edge; the
            // top stays on its pixel.
            const double vertical = (bottom - top) / (capHeight + std::max(0.0, ink.bottom()));
            const double baseline = top + capHeight * vertical;
            QTransform t;
            t.translate(left, baseline);
            t.scale((right - left) / ink.width(), vertical);
            t.translate(-ink.left(), 0);
            painter->drawPath((t * toLogical).map(glyph));
        }
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new TitleEngine(letters_); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The largest 1:3 size that fits the one asked for.
        const int h = std::min(size.height(), size.width() * 3);
        return h >= 3 ? QSize(h / 3, h / 3 * 3) : QSize(StatusTitleImage::width, StatusTitleImage::height);
    }

private:
    QStringList letters_;
};

std::mutex cacheMutex;
std::map<QString, QIcon>& cache()
{
    static std::map<QString, QIcon> c;
    return c;
}
} // namespace

QIcon StatusTitleImage::render(const QString& text)
{
    return QIcon(new TitleEngine(firstCharacters(text, 3)));
}

QIcon StatusTitleImage::image(const QString& text)
{
    std::lock_guard lock(cacheMutex);
    auto& c = cache();
    if (auto it = c.find(text); it != c.end())
        return it->second;
    if (c.size() > 100) {
        logWarn("TextImage cache exceeded, emptying.");
        c.clear();
    }
    QIcon icon = render(text);
    c[text] = icon;
    return icon;
}

size_t StatusTitleImage::cacheCount()
{
    std::lock_guard lock(cacheMutex);
    return cache().size();
}

} // namespace mavrel
