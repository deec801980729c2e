#include "mavrel/ui/views/Shimmer.h"

#include "mavrel/Helpers.h"
#include "mavrel/kit/Animation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace mavrel::ui {

namespace {

// Steps with the clock for as long as it runs and calls back on every step.
class ShimmerTicker : public QAbstractAnimation {
public:
    ShimmerTicker(QObject* parent, std::function<void()> step) : QAbstractAnimation(parent), step_(std::move(step)) {}
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override
    {
        if (step_)
            step_();
    }

private:
    std::function<void()> step_;
};

} // namespace

ShimmerView::ShimmerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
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

double ShimmerView::sweepPhase(double now, double begin, double duration, bool backward)
{
    if (!(now >= begin) || !(duration > 0) || !std::isfinite(now - begin))
        return 0;
    const double p = std::fmod(now - begin, duration) / duration;
    return backward ? 1 - p : p;
}

double ShimmerView::Fade::at(double now) const
{
    if (!(duration > 0))
        return now >= start ? to : from;
    return from + (to - from) * std::clamp((now - start) / duration, 0.0, 1.0);
}

std::optional<double> ShimmerView::beginTime() const
{
    if (beginTime_ == std::numeric_limits<double>::max())
        return std::nullopt;
    return beginTime_;
}

double ShimmerView::length() const
{
    const bool vertical = settings.direction == Direction::up || settings.direction == Direction::down;
    return vertical ? height() : width();
}

double ShimmerView::sweepDuration() const
{
    return sweepSeconds(length(), settings);
}

void ShimmerView::setShimmering(bool on)
{
    if (on == shimmering_)
        return;
    shimmering_ = on;
    const double now = kit::AnimationClock::current().now();
    if (on) {
        const double fadeSeconds = std::max(0.0, finiteOrZero(settings.beginFade));
        fade_ = {cover_, 0, now, fadeSeconds};
        // The sweeps begin once the first fade is over, and keep that phase through every later stop and start.
        if (beginTime_ == std::numeric_limits<double>::max())
            beginTime_ = now + fadeSeconds;
        slideEnd_.reset();
        masked_ = true;
    } else {
        if (!masked_)
            return;
        // The sweep under way completes, then the cover fades back in.
        const double duration = sweepDuration();
        const double remainder = duration > 0 ? std::fmod(now - beginTime_, duration) : 0;
        slideEnd_ = now - remainder + duration;
        fade_ = {cover_, 1, *slideEnd_, std::max(0.0, finiteOrZero(settings.endFade))};
    }
    tick();
    startTicking();
}

void ShimmerView::tick()
{
    const double now = kit::AnimationClock::current().now();
    if (masked_) {
        cover_ = fade_.at(now);
        if (!slideEnd_ || now < *slideEnd_) {
            phase_ = sweepPhase(now, beginTime_, sweepDuration(), backward());
        } else {
            // The last sweep has carried the band past the content.
            phase_ = backward() ? 0 : 1;
            if (now >= *slideEnd_ + fade_.duration) {
                masked_ = false;
                slideEnd_.reset();
            }
        }
    }
    if (!masked_) {
        cover_ = 1;
        phase_ = 0;
        stopTicking();
    }
    update();
}

void ShimmerView::startTicking()
{
    // A hidden shimmer (a placeholder card kept while the real card shows) would otherwise keep the animation
    // clock waking the program sixty times a second for nothing to draw.
    if (ticker_ || !masked_ || !isVisible())
        return;
    auto* ticker = new ShimmerTicker(this, [this] { tick(); });
    ticker_ = ticker;
    kit::AnimationClock::current().start(ticker);
}

void ShimmerView::stopTicking()
{
    // The clock deletes a stopped animation.
    if (QAbstractAnimation* ticker = ticker_) {
        ticker_ = nullptr;
        ticker->stop();
    }
}

void ShimmerView::resizeEvent(QResizeEvent*)
{
    if (content_)
        content_->setGeometry(rect());
    if (masked_)
        tick();
}

void ShimmerView::hideEvent(QHideEvent*)
{
    stopTicking();
}

void ShimmerView::showEvent(QShowEvent*)
{
    if (!masked_)
        return;
    tick();
    startTicking();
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
