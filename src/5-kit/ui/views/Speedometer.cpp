/*
 * Draws a round gauge with an arc, a number and an optional title, and animates it in two ways.
 * updateValue raises arc and number together and then lets them sink back to zero; setValue fades
 * the old arc out, swaps the value and fades the new one in, where it stays. The arc's length runs
 * on one animation, the opacities on a second and the number on a timer, and all three write plain
 * fields that paintEvent reads. Both entry points raise generation_ and stop the running fade, so
 * either can replace the other midway.
 */
#include "mavrel/ui/views/Speedometer.h"

#include "mavrel/Helpers.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace mavrel::ui {

Speedometer::Speedometer(QWidget* parent)
    : QWidget(parent), fillAnimation_(new QVariantAnimation(this)), fadeAnimation_(new QVariantAnimation(this)), counter_(new QTimer(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(int(side), int(side));
    connect(fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.toDouble();
        update();
    });
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        barOpacity_ = v.toDouble();
        // True only from the second half of setValue on: the old number stays opaque while the arc
        // fades out, then both fade in together.
        if (fadingReadout_)
            readoutOpacity_ = barOpacity_;
        update();
    });
    counter_->setInterval(1000 / ticksPerSecond);
    // Parented timer: it stops with the gauge.
    connect(counter_, &QTimer::timeout, this, [this] {
        const double next = currentSpeed_ + counterStep_;
        // Arrives once the distance left is no more than one step, so the count does not
        // overshoot. From 0 to 100 in steps of 10, the ninth tick finds next = 90 and goes to 100
        // at once.
        if (std::abs(counterTarget_ - next) <= std::abs(counterStep_)) {
            setCurrentSpeed(counterTarget_);
            counter_->stop();
        } else {
            setCurrentSpeed(next);
        }
    });
}

double Speedometer::fillFraction(double value)
{
    // Only the arc is limited by maxValue; the readout goes on showing a larger number beside a
    // full arc.
    return clampedFinite(value / maxValue, 0, 1);
}

QString Speedometer::readoutText(double value)
{
    return QString::number(checkedIntegral<qint64>(value));
}

bool Speedometer::isCounting() const
{
    return counter_->isActive();
}

void Speedometer::setTitle(const std::optional<QString>& title)
{
    title_ = title;
    update();
}

void Speedometer::setCurrentSpeed(double v)
{
    currentSpeed_ = finiteOrZero(v);
    update();
}

void Speedometer::animateReadout(double to, double seconds)
{
    counter_->stop();
    // A NaN target would fail the timer's arrival test on every tick, and the count would not end.
    counterTarget_ = finiteOrZero(to);
    counterStep_ = counterStep(currentSpeed_, counterTarget_, std::max(seconds, 1.0 / ticksPerSecond));
    if (counterStep_ == 0) {
        setCurrentSpeed(counterTarget_);
        return;
    }
    counter_->start();
}

void Speedometer::animateFill(double to, double seconds, QEasingCurve curve, bool sinkAfter)
{
    fillAnimation_->stop();
    // Removes the completion of an earlier rise. Otherwise each rise would add another, and one
    // end would start several sinks.
    disconnect(fillAnimation_, &QVariantAnimation::finished, this, nullptr);
    fillAnimation_->setStartValue(fill_);
    fillAnimation_->setEndValue(to);
    fillAnimation_->setDuration(std::max(1, int(std::lround(seconds * 1000))));
    fillAnimation_->setEasingCurve(curve);
    if (sinkAfter)
        connect(fillAnimation_, &QVariantAnimation::finished, this, [this] {
            if (fill_ != 0)
                resetToZero();
        });
    fillAnimation_->start();
}

void Speedometer::updateValue(double value)
{
    ++generation_;
    // A fade stopped halfway leaves its opacities where they were, so both are put back to 1
    // below.
    fadeAnimation_->stop();
    fadingReadout_ = false;
    barOpacity_ = 1;
    readoutOpacity_ = 1;
    animateFill(fillFraction(value), 0.25, QEasingCurve::InOutQuad, true);
    animateReadout(value, 0.25);
}

void Speedometer::resetToZero()
{
    // Read once, before the animation starts to change fill_, so arc and number are given the same
    // sink time.
    const double s = fill_;
    animateFill(0, sinkSeconds(s), QEasingCurve::InQuad, false);
    animateReadout(0, sinkSeconds(s));
}

// Shows a value that stays: 250 ms to fade the old arc out, then 950 ms to fade the new arc and
// number in, 1.2 s in all. fill_ and currentSpeed_ take the new value only between the two.
void Speedometer::setValue(double value)
{
    const quint64 token = ++generation_;
    fillAnimation_->stop();
    counter_->stop();
    fadeAnimation_->stop();
    fadingReadout_ = false;
    readoutOpacity_ = 1;
    disconnect(fadeAnimation_, &QVariantAnimation::finished, this, nullptr);
    fadeAnimation_->setStartValue(1.0);
    fadeAnimation_->setEndValue(0.0);
    fadeAnimation_->setDuration(250);
    fadeAnimation_->setEasingCurve(QEasingCurve::InQuad);
    // The completion belongs to the gauge's own animation: it never outlives the gauge, and a later value change
    // (another generation) makes it do nothing.
    connect(fadeAnimation_, &QVariantAnimation::finished, this, [this, token, value] {
        if (token != generation_)
            return;
        // The fade-in reuses this animation object. With the handler still attached, its end would
        // start the swap and the fade-in again, over and over.
        disconnect(fadeAnimation_, &QVariantAnimation::finished, this, nullptr);
        fill_ = fillFraction(value);
        setCurrentSpeed(value);
        readoutOpacity_ = 0;
        fadeAnimation_->setStartValue(0.0);
        fadeAnimation_->setEndValue(1.0);
        fadeAnimation_->setDuration(950);
        fadeAnimation_->setEasingCurve(QEasingCurve::OutQuad);
        fadingReadout_ = true;
        fadeAnimation_->start();
    });
    fadeAnimation_->start();
}

void Speedometer::finishAnimations()
{
    // A rise is shown at its top (not sunk), a fade at its end.
    if (fillAnimation_->state() == QAbstractAnimation::Running) {
        // Jumping to the end makes the animation stop and emit finished, so the handler that would
        // start the sink has to go first.
        disconnect(fillAnimation_, &QVariantAnimation::finished, this, nullptr);
        fillAnimation_->setCurrentTime(fillAnimation_->duration());
        fillAnimation_->stop();
    }
    // Two passes, because setValue fades in two halves: ending the first runs its handler, which
    // starts the second on the spot, and the next pass ends that one.
    for (int i = 0; i < 2 && fadeAnimation_->state() == QAbstractAnimation::Running; ++i)
        fadeAnimation_->setCurrentTime(fadeAnimation_->duration());
    if (counter_->isActive()) {
        counter_->stop();
        setCurrentSpeed(counterTarget_);
    }
    update();
}

void Speedometer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a square of side units, scaled to the widget's shorter edge and
    // centred.
    const double k = std::min(width(), QWidget::height()) / side;
    p.translate((width() - side * k) / 2, (QWidget::height() - side * k) / 2);
    p.scale(k, k);
    const QPointF c(side / 2, side / 2);
    const QColor accent = ColorRef::accent().resolved();
    const QColor text = ColorRef::named(ColorRef::Role::label).resolved();
    const QColor face = isDarkMode() ? QColor(40, 40, 44) : QColor(250, 250, 252);
    // Face, inner disc, ticks and numbers do not change between frames.
    p.save();
    // The dial is placed in widget coordinates and scales itself by k, so the transform set above
    // must not apply a second time.
    p.resetTransform();
    paintCached(p, QPointF((width() - side * k) / 2, (QWidget::height() - side * k) / 2), QSize(int(std::ceil(side * k)), int(std::ceil(side * k))),
                QStringLiteral("speedometer %1 %2").arg(face.rgba()).arg(text.rgba()), [&](QPainter& ip) {
                    ip.setRenderHint(QPainter::Antialiasing);
                    ip.scale(k, k);
                    ip.setPen(QPen(ColorRef::named(ColorRef::Role::separator).resolved(), 1));
                    ip.setBrush(face);
                    ip.drawEllipse(QRectF(1, 1, side - 2, side - 2));
                    QRadialGradient inner(c, 64);
                    inner.setColorAt(0, face);
                    inner.setColorAt(1, colors::blended(face, ColorRef::named(ColorRef::Role::barBackground).resolved(), 0.15));
                    ip.setPen(Qt::NoPen);
                    ip.setBrush(inner);
                    ip.drawEllipse(c, 64, 64);
                    QFont f = font();
                    f.setPixelSize(10);
                    ip.setFont(f);
                    for (int i = 0; i <= 40; ++i) {
                        const double a = (startAngle - sweep * i / 40.0) * M_PI / 180;
                        const QPointF dir(std::cos(a), -std::sin(a));
                        const bool major = i % 5 == 0;
                        QColor tick = major ? text : colors::blended(ColorRef::named(ColorRef::Role::barBackground).resolved(), accent, 0.5);
                        ip.setPen(QPen(tick, major ? 2 : 1));
                        ip.drawLine(c + dir * (radius - 14), c + dir * (radius - 14 - (major ? 10 : 5)));
                        if (major) {
                            ip.setPen(text);
                            // Every fifth of the 41 ticks gets a number: 0, 500 and so on up to
                            // 4000. The numbers come from i alone, so this factor and maxValue
                            // have to change together.
                            ip.drawText(QRectF(c + dir * (radius - 38) - QPointF(16, 7), QSizeF(32, 14)), Qt::AlignCenter, QString::number(i * 100));
                        }
                    }
                });
    p.restore();
    const QRectF arcRect(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    QPen track(ColorRef::named(ColorRef::Role::barBackground).resolved(), lineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    // drawArc counts in sixteenths of a degree and a negative span runs clockwise.
    p.drawArc(arcRect, int(startAngle * 16), int(-sweep * 16));
    if (fill_ > 0) {
        p.setOpacity(barOpacity_);
        p.setPen(QPen(accent, lineWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arcRect, int(startAngle * 16), int(std::lround(-sweep * fill_ * 16)));
        p.setOpacity(1);
    }
    QFont readout = font();
    readout.setPixelSize(38);
    readout.setWeight(QFont::DemiBold);
    readout.setStyleHint(QFont::Monospace);
    p.setFont(readout);
    p.setPen(text);
    // Only the number follows readoutOpacity_; unit and title are drawn at full strength.
    p.setOpacity(readoutOpacity_);
    p.drawText(QRectF((side - 140) / 2, (side - 40) / 2 - 5, 140, 50), Qt::AlignCenter, readoutText(currentSpeed_));
    p.setOpacity(1);
    QFont unit = font();
    unit.setPixelSize(13);
    unit.setWeight(QFont::Medium);
    p.setFont(unit);
    p.setPen(ColorRef::named(ColorRef::Role::secondaryLabel).resolved());
    p.drawText(QRectF((side - 100) / 2, side - (side - 114) / 2 - 30 - 20, 100, 30), Qt::AlignCenter, QStringLiteral("MB/s"));
    if (title_) {
        QFont t = font();
        t.setPixelSize(20);
        t.setWeight(QFont::Medium);
        p.setFont(t);
        p.setPen(text);
        p.drawText(QRectF(20, side - 26 - 30, side - 40, 30), Qt::AlignCenter, *title_);
    }
}

} // namespace mavrel::ui
