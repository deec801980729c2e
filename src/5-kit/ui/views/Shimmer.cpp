#include "mavrel/ui/views/Shimmer.h"

#include "mavrel/Helpers.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace mavrel::ui {

ShimmerView::ShimmerView(QWidget* parent) : QWidget(parent), sweep_(new QVariantAnimation(this)), fade_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toDouble();
        update();
    });
    // A stop lets the running sweep finish, then fades the band away.
    connect(sweep_, &QVariantAnimation::currentLoopChanged, this, [this] {
        if (!stopping_)
            return;
        sweep_->stop();
        fade_->stop();
        fade_->setStartValue(cover_);
        fade_->setEndValue(1.0);
        fade_->setDuration(std::max(1, int(settings.endFade * 1000)));
        fade_->start();
    });
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        cover_ = v.toDouble();
        update();
    });
}

double ShimmerView::sweepSeconds(double length, const Settings& s)
{
    const double speed = finiteOrZero(s.speed) > 0 ? s.speed : 1.0;
    return std::max(0.0, finiteOrZero(length)) / speed + std::max(0.0, finiteOrZero(s.pause));
}

double ShimmerView::travel(double length, const Settings& s)
{
    // The mask is 3L + extra long and slides by 2L + extra, where extra is the plain sum L + speed + pause.
    const double extra = length + finiteOrZero(s.speed) + finiteOrZero(s.pause);
    return 2 * length + extra;
}

double ShimmerView::bandCentre(double length, double phase, const Settings& s)
{
    // At rest the band (one length long) ends at the content's leading edge.
    return -length / 2 + clampedFinite(phase, 0, 1) * travel(length, s);
}

double ShimmerView::maskAlpha(double position, double length, double phase, const Settings& s)
{
    if (length <= 0)
        return s.opacity;
    const double centre = bandCentre(length, phase, s);
    const double half = std::max(1e-6, clampedFinite(s.highlightLength, 0, 1) * length / 2);
    const double d = std::abs(position - centre) / half;
    if (d >= 1)
        return s.opacity;
    return s.animationOpacity + (s.opacity - s.animationOpacity) * d;
}

void ShimmerView::setContentView(QWidget* content)
{
    if (content == content_)
        return;
    if (content_ && content_->parent() == this)
        content_->setParent(nullptr);
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        // Painted through the mask by the shimmer itself.
        content_->setAttribute(Qt::WA_DontShowOnScreen);
        content_->hide();
    }
    update();
}

void ShimmerView::restartSweep()
{
    const bool vertical = settings.direction == Direction::up || settings.direction == Direction::down;
    const double length = vertical ? height() : width();
    sweep_->setDuration(std::max(1, int(std::lround(sweepSeconds(length, settings) * 1000))));
    sweep_->setDirection(settings.direction == Direction::left || settings.direction == Direction::up ? QAbstractAnimation::Backward
                                                                                                       : QAbstractAnimation::Forward);
    if (sweep_->state() != QAbstractAnimation::Running)
        sweep_->start();
}

void ShimmerView::setShimmering(bool on)
{
    if (on == shimmering_ && !stopping_)
        return;
    shimmering_ = on;
    if (on) {
        stopping_ = false;
        fade_->stop();
        fade_->setStartValue(cover_);
        fade_->setEndValue(0.0);
        fade_->setDuration(std::max(1, int(settings.beginFade * 1000)));
        fade_->start();
        restartSweep();
    } else {
        stopping_ = sweep_->state() == QAbstractAnimation::Running;
        if (!stopping_) {
            cover_ = 1;
            update();
        }
    }
}

void ShimmerView::resizeEvent(QResizeEvent*)
{
    if (content_)
        content_->setGeometry(rect());
    if (sweep_->state() == QAbstractAnimation::Running)
        restartSweep();
}

// A hidden shimmer (a placeholder card kept while the real card shows) would otherwise keep its animation clock
// waking the program sixty times a second for nothing to draw.
void ShimmerView::hideEvent(QHideEvent*)
{
    if (sweep_->state() == QAbstractAnimation::Running)
        sweep_->pause();
    if (fade_->state() == QAbstractAnimation::Running)
        fade_->pause();
}

void ShimmerView::showEvent(QShowEvent*)
{
    if (sweep_->state() == QAbstractAnimation::Paused)
        sweep_->resume();
    if (fade_->state() == QAbstractAnimation::Paused)
        fade_->resume();
}

void ShimmerView::paintEvent(QPaintEvent*)
{
    if (!content_)
        return;
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    content_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (cover_ < 1) {
        // The mask: three whites (outside, centre, outside); the cover fades it in and out.
        QPainter mp(&image);
        mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const bool vertical = settings.direction == Direction::up || settings.direction == Direction::down;
        const double length = vertical ? height() : width();
        QLinearGradient g(0, 0, vertical ? 0 : length, vertical ? length : 0);
        for (int i = 0; i <= 16; ++i) {
            const double at = i / 16.0;
            const double a = maskAlpha(at * length, length, phase_, settings);
            g.setColorAt(at, QColor::fromRgbF(1, 1, 1, float(a + (1 - a) * cover_)));
        }
        mp.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), g);
    }
    p.drawImage(QPointF(0, 0), image);
}

} // namespace mavrel::ui
