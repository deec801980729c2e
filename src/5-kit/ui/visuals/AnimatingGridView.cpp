/*
 * Draws columns of icons that slide past and fade out towards the top and bottom edges. setup()
 * takes the icons, builds a fresh conveyor and restarts the clock; the timer then calls tick(),
 * which advances the conveyor and asks for a repaint, and paintEvent() places the icons for the
 * current time. A time set by freezeAt() stands in for the clock until the next setup(). The timer
 * starts and stops in updateTicking() alone, so code that changes visibility, freezing or the
 * conveyor must call it afterwards.
 */
#include "mavrel/visuals/AnimatingGridView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include "mavrel/visuals/GlView.h"

#include <random>

namespace mavrel::visuals {

// Compares cache keys, not pixels: copies of one image are equal, but two images loaded separately
// differ even when they look the same.
bool AnimatingGridView::Model::operator==(const Model& other) const
{
    if (images.size() != other.images.size())
        return false;
    for (std::size_t i = 0; i < images.size(); ++i)
        if (images[i].cacheKey() != other.images[i].cacheKey())
            return false;
    return true;
}

AnimatingGridView::AnimatingGridView(QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), seen_(new SeenWatcher(this, [this] { updateTicking(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(1000 / framesPerSecond);
    connect(timer_, &QTimer::timeout, this, &AnimatingGridView::tick);
}

AnimatingGridView::~AnimatingGridView() = default;

void AnimatingGridView::setup(const Model& model)
{
    model_ = model;
    // The cache key holds an icon's index and box but not its image, so old entries would show the
    // former model's icons.
    icons_.clear();
    conveyor_ = GridConveyor(int(model_.images.size()), std::random_device{}());
    frozen_.reset();
    // A new conveyor dates its first slides at 0, so the clock must restart with it.
    clock_.start();
    updateTicking();
    update();
}

void AnimatingGridView::stop()
{
    // Catches up before stopping, because a stopped column reports no slide end and later advances
    // deal nothing.
    conveyor_.advance(now());
    conveyor_.stop();
    updateTicking();
    update();
}

void AnimatingGridView::freezeAt(double seconds)
{
    frozen_ = seconds;
    // The conveyor cannot go back: for a time before the current slides began, the present stacks
    // stand at the start of their slides.
    conveyor_.advance(seconds);
    updateTicking();
    update();
}

double AnimatingGridView::now() const
{
    if (frozen_)
        return *frozen_;
    return clock_.isValid() ? double(clock_.elapsed()) / 1000.0 : 0.0;
}

bool AnimatingGridView::isTicking() const
{
    return timer_->isActive();
}

// Moves only while seen (shown in the active window on screen), animating and not held. The slides follow the
// clock, so a grid seen again stands where it would have been.
void AnimatingGridView::updateTicking()
{
    if (seen_->seen() && conveyor_.isAnimating() && !frozen_) {
        if (!timer_->isActive()) {
            tick();
            timer_->start();
        }
    } else {
        timer_->stop();
    }
}

void AnimatingGridView::tick()
{
    conveyor_.advance(now());
    update();
}

void AnimatingGridView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTicking();
}

void AnimatingGridView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTicking();
}

// The icon fitted into its box with a soft shadow below it, made once per icon and box.
const QPixmap& AnimatingGridView::iconPixmap(int index, QSize box)
{
    // Index in the upper half, then 16 bits each for width and height: icon 2 in a 100 x 50 box
    // gives 2 << 32 | 100 << 16 | 50.
    const quint64 key = (quint64(quint32(index)) << 32) | (quint64(box.width() & 0xffff) << 16) | quint64(box.height() & 0xffff);
    const qreal dpr = devicePixelRatioF();
    auto it = icons_.find(key);
    // A move to a screen of another density makes the icons again at its scale.
    if (it != icons_.end() && qFuzzyCompare(it->devicePixelRatio(), dpr))
        return *it;
    QPixmap out(box * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    const QImage& source = model_.images[std::size_t(index)];
    if (!source.isNull() && !box.isEmpty()) {
        // The 6 points leave a margin for the shadow. A square image in a 70 x 50 box becomes 44 x
        // 44 at (13, 3).
        const QSizeF fitted = QSizeF(source.size()).scaled(QSizeF(box) - QSizeF(6, 6), Qt::KeepAspectRatio);
        const QRectF target(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
        // Shadow: the icon's shape in black at 0.3, blurred by scaling down and back up, one point lower.
        QImage shape = source.scaled((fitted * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter sp(&shape);
            sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            sp.fillRect(shape.rect(), QColor(0, 0, 0, 77));
        }
        const QImage blurred = shape.scaled(std::max(1, shape.width() / 6), std::max(1, shape.height() / 6), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .scaled(shape.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target.translated(0, 1), blurred);
        p.drawImage(target, source);
    }
    return *icons_.insert(key, out);
}

void AnimatingGridView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Painted apart from the widget, since the fade below cuts alpha and would otherwise also cut
    // what lies behind the icons.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    const double t = now();
    const auto frames = gridColumnFrames(width());
    for (std::size_t c = 0; c < 3; ++c) {
        const auto& column = conveyor_.columns()[c];
        if (!column)
            continue;
        for (const GridSlot& slot : gridColumnSlots(*column, frames[c], height(), t)) {
            if (slot.icon < 0 || slot.icon >= int(model_.images.size()))
                continue;
            // Rounds outward to whole points: a slot 50 high at y 10.5 gets a box 51 high, so an
            // icon may be cached in two sizes.
            const QRect box = slot.rect.toAlignedRect();
            lp.drawPixmap(QPointF(slot.rect.x(), slot.rect.y()), iconPixmap(slot.icon, box.size()));
        }
    }
    // Fully visible between 30 % and 70 % of the height, fading to nothing at both edges.
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(0.3, Qt::black);
    fade.setColorAt(0.7, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    lp.fillRect(QRectF(0, 0, width(), height()), fade);
    lp.end();
    QPainter p(this);
    p.drawImage(0, 0, layer);
}

} // namespace mavrel::visuals
