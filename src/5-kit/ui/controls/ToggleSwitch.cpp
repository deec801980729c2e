/*
 * Runs a switch with a sliding knob, worked by click or drag, and adds the step function for a
 * two-state check box. press, dragTo and release change the gesture flags and isOn and then call
 * reload, which computes the knob frame and the on progress for the new state and either animates
 * to them or sets them. paintEvent takes the knob and the track colour from those two values,
 * knob_ and onProgress_. A field that affects them therefore has to be changed before reload is
 * called.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"
#include "mavrel/kit/Animation.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

using namespace controls_detail;

// ----- Toggle switch -----

QSize KeshSwitch::sizeOf(Size s)
{
    switch (s) {
    case Size::small:
        return {46, 28};
    case Size::medium:
        return {56, 34};
    case Size::large:
        break;
    }
    return {69, 41};
}

KeshSwitch::KeshSwitch(QWidget* parent) : QWidget(parent), lastCurve_(&linearCurve())
{
    resize(sizeOf(Size::small));
    setFocusPolicy(Qt::StrongFocus);
    // Set directly because a hidden widget gets its resize event only when it is shown.
    knob_ = knobFrame();
}

QRectF KeshSwitch::knobFrame() const
{
    return switchKnobFrame(size(), shownSide(), ignoreRatio_, active_);
}

void KeshSwitch::setIgnoreRatio(bool v)
{
    ignoreRatio_ = v;
    reload(true);
}

void KeshSwitch::setIcons(const QImage& inactive, const QImage& active)
{
    inactiveIcon_ = inactive;
    activeIcon_ = active;
    reload(true);
}

void KeshSwitch::setOn(bool on, bool animated)
{
    // Nothing is emitted from here: action comes only from release, so a change made by code does
    // not look like one made by the user.
    if (on == isOn)
        return;
    isOn = on;
    reload(animated);
}

void KeshSwitch::reload(bool animated)
{
    lastCurve_ = hasDragged_ ? &overshootCurve() : &linearCurve();
    lastDuration_ = animated ? animationDuration : 0;
    const QRectF target = knobFrame();
    const double progress = shownSide() ? 1.0 : 0.0;
    if (lastDuration_ <= 0) {
        // A change without animation also ends one in flight, which would otherwise land on its older target.
        for (auto& a : {knobAnimation_, progressAnimation_})
            if (a)
                a->stop();
        knob_ = target;
        onProgress_ = progress;
        update();
        return;
    }
    const AnimationSpec spec{lastDuration_, *lastCurve_};
    knobAnimation_ = kit::animateProperty(this, "knobRect", target, spec);
    // Progress stays linear even when the knob overshoots, so the track colour does not run past
    // either end.
    progressAnimation_ = kit::animateProperty(this, "onProgress", progress, {lastDuration_, linearCurve()});
}

void KeshSwitch::press()
{
    if (blocked())
        return;
    active_ = true;
    reload(true);
}

void KeshSwitch::dragTo(double x)
{
    // Three moves are counted and skipped; the fourth acts and starts the count again. A press
    // that shakes by up to three moves thus still ends as a click.
    if (++dragEvents_ <= 3)
        return;
    dragEvents_ = 0;
    if (blocked())
        return;
    hasDragged_ = true;
    draggingTowardsOn_ = x > width() / 2.0;
    reload(true);
}

void KeshSwitch::release()
{
    // Cleared even when blocked, so the next gesture counts from zero.
    dragEvents_ = 0;
    if (blocked())
        return;
    active_ = false;
    // A click flips isOn, while a drag takes the side it was last seen on. Dragging back to the
    // starting side changes nothing and emits nothing.
    const bool next = hasDragged_ ? draggingTowardsOn_ : !isOn;
    if (next != isOn) {
        // Set before the signal, so receivers read the new value.
        isOn = next;
        Q_EMIT action();
    }
    hasDragged_ = false;
    draggingTowardsOn_ = false;
    reload(true);
}

void KeshSwitch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    knob_ = knobFrame();
}

void KeshSwitch::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        reload(true);
}

void KeshSwitch::mousePressEvent(QMouseEvent*)
{
    press();
}

void KeshSwitch::mouseMoveEvent(QMouseEvent* event)
{
    dragTo(event->position().x());
}

void KeshSwitch::mouseReleaseEvent(QMouseEvent*)
{
    release();
}

void KeshSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On a dark window the default black border and clear track would vanish: the off track then takes the
    // palette's shades, so that the switch stays visible when off.
    const bool darkWindow = palette().color(QPalette::Window).lightness() < 128;
    // Both colours must be at their defaults: changing either the border or the off colour keeps
    // the pair as given, even on a dark window.
    const bool defaultTrack = borderColor == QColor::fromRgbF(0, 0, 0, 0.2) && disabledBackgroundColor.alpha() == 0;
    const QColor offFill = darkWindow && defaultTrack ? palette().color(QPalette::Midlight) : disabledBackgroundColor;
    const QColor border = darkWindow && defaultTrack ? palette().color(QPalette::Mid) : borderColor;
    const QColor fill = kit::GradientInterpolator{{}, offFill, tintColor}.color(onProgress_);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    if (isEnabled()) {
        QColor shadow(0, 0, 0, qRound(0.15 * 255));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        // Half a pixel larger than the knob on each side and 1.5 lower, so the rim shows mostly
        // below it.
        const QRectF s = knob_.translated(0, 1.5).adjusted(-0.5, -0.5, 0.5, 0.5);
        p.drawRoundedRect(s, s.height() / 2, s.height() / 2);
    }
    p.setPen(QPen(QColor(0, 0, 0, qRound(0.2 * 255)), 0.5));
    p.setBrush(knobBackgroundColor);
    p.drawRoundedRect(knob_, knob_.height() / 2, knob_.height() / 2);
    // Follows isOn and not the running progress, so the icon switches at once while the knob is
    // still moving.
    const QImage& icon = isOn ? activeIcon_ : inactiveIcon_;
    if (!icon.isNull())
        p.drawImage(QPointF(knob_.x() + (knob_.width() - icon.width()) / 2, knob_.y() + (knob_.height() - icon.height()) / 2), icon);
}

Qt::CheckState onOffNextState(Qt::CheckState current)
{
    // A partially checked box goes to unchecked as well.
    return current == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
}

} // namespace mavrel::ui
