/*
 * Draws the onboarding pictures with QPainter: a tinted backdrop, shield symbols, and a login item
 * row with a switch and a cursor. The widgets hold little beyond state, and the drawing sits in
 * paintShield, paintCursor and paintCell, so still and animated widgets share it. Animations and
 * timers change members and ask for a repaint; the paint events only read those members. Showing a
 * widget starts its sequence: CompletionArtwork runs two value animations once, while
 * AnimatedLoginItemPreview loops through phases until it is hidden.
 */
#include "mavrel/daemonclient/OnboardingArtwork.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace mavrel::daemonclient {

namespace {

QEasingCurve easeInOut()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The segment starts implicitly at (0, 0) and has to end at (1, 1) to be a valid easing curve.
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

QColor withAlpha(QColor c, qreal a)
{
    // Replaces the colour's alpha instead of multiplying it; a caller that wants to keep the old
    // alpha must multiply it in itself.
    c.setAlphaF(a);
    return c;
}

// The shield outline in a 100-unit square.
QPainterPath shieldPath()
{
    QPainterPath p;
    p.moveTo(50, 4);
    p.cubicTo(62, 12, 76, 16, 90, 16);
    p.lineTo(90, 46);
    p.cubicTo(90, 72, 72, 88, 50, 97);
    p.cubicTo(28, 88, 10, 72, 10, 46);
    p.lineTo(10, 16);
    p.cubicTo(24, 16, 38, 12, 50, 4);
    p.closeSubpath();
    return p;
}

QPainterPath markPath(ShieldSymbol symbol)
{
    QPainterPath p;
    // Both symbols come back as closed outlines to be filled. The checkmark starts as an open
    // line, so the stroker turns it into a shape 9 units wide; without that, filling it would give
    // a triangle. Any value other than bolt draws the checkmark.
    if (symbol == ShieldSymbol::bolt) {
        p.moveTo(56, 22);
        p.lineTo(34, 54);
        p.lineTo(48, 54);
        p.lineTo(42, 80);
        p.lineTo(66, 44);
        p.lineTo(52, 44);
        p.closeSubpath();
    } else {
        QPainterPath stroke;
        stroke.moveTo(32, 50);
        stroke.lineTo(45, 63);
        stroke.lineTo(69, 37);
        QPainterPathStroker s;
        s.setWidth(9);
        s.setCapStyle(Qt::RoundCap);
        s.setJoinStyle(Qt::RoundJoin);
        p = s.createStroke(stroke);
    }
    return p;
}

} // namespace

AnimatedBackground::AnimatedBackground(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AnimatedBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), withAlpha(palette().color(QPalette::Window), 0.92));
    const QEasingCurve curve = easeInOut();
    QLinearGradient g(0, 0, 0, height());
    const QColor end = withAlpha(palette().color(QPalette::Base), 0.8);
    // The gradient blends linearly between stops, so 16 of them approximate the eased curve.
    // Dividing by steps - 1 puts the first stop at 0 with alpha 0 and the last at 1 with alpha
    // 0.8; steps must stay above 1.
    constexpr int steps = 16;
    for (int i = 0; i < steps; ++i) {
        const qreal t = qreal(i) / (steps - 1);
        g.setColorAt(t, withAlpha(end, end.alphaF() * curve.valueForProgress(t)));
    }
    p.fillRect(rect(), g);
}

void paintShield(QPainter& p, const QRectF& rect, ShieldSymbol symbol, const QBrush& primary, const QBrush& secondary, qreal opacity, qreal scale)
{
    // CompletionArtwork relies on this to skip a layer that is fully faded.
    if (opacity <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's current opacity, so a fade set by the caller still counts.
    p.setOpacity(p.opacity() * opacity);
    const QPointF c = rect.center();
    // Points pass through these transforms in reverse order: the drawing's middle (50, 50) moves
    // to the origin, is scaled there and lands on the centre of the rectangle. At scale 1 the
    // corner (90, 16) ends up 48 right of and 40.8 above the centre. The rectangle's size is not
    // used, so the picture does not shrink to fit.
    p.translate(c);
    p.scale(scale * 1.2, scale * 1.2); // the 100-unit drawing fills 120 points
    p.translate(-50, -50);
    const QPainterPath shield = shieldPath();
    // Soft shadow: black at 0.35, about 10 points of blur, 2 points down.
    for (int i = 6; i >= 1; --i) {
        QPainterPathStroker s;
        s.setWidth(i * 2.4);
        s.setJoinStyle(Qt::RoundJoin);
        // Strokes from 14.4 down to 2.4 units wide are laid over each other, each with alpha 14 of
        // 255. They overlap most near the outline, which makes the edge fade outwards. The shift
        // of 1.7 units becomes about 2 points after scaling.
        p.fillPath(s.createStroke(shield.translated(0, 1.7)).united(shield.translated(0, 1.7)), QColor(0, 0, 0, int(255 * 0.35 / 6)));
    }
    p.fillPath(shield, primary);
    p.fillPath(markPath(symbol), secondary);
    p.restore();
}

SymbolArtwork::SymbolArtwork(ShieldSymbol symbol, QBrush primary, QBrush secondary, QWidget* parent)
    : QWidget(parent), symbol_(symbol), primary_(std::move(primary)), secondary_(std::move(secondary))
{
    // The size of the 100-unit drawing at scale 1, since paintShield does not fit itself to a
    // smaller widget.
    setMinimumSize(120, 120);
}

void SymbolArtwork::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintShield(p, rect(), symbol_, primary_, secondary_);
}

CompletionArtwork::CompletionArtwork(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 120);
    back_.setDuration(400);
    back_.setEasingCurve(easeInOut());
    back_.setStartValue(0.0);
    back_.setEndValue(1.0);
    // A spring of 0.5 s response, damping 0.6: a short overshoot that settles.
    front_.setDuration(700);
    front_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    front_.setStartValue(0.0);
    front_.setEndValue(1.0);
    for (auto* a : {&back_, &front_})
        QObject::connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CompletionArtwork::setShowCheckmark(bool show)
{
    // Keeps a repeated call from restarting the animations.
    if (show == showCheckmark_)
        return;
    showCheckmark_ = show;
    for (auto* a : {&back_, &front_}) {
        // An animation still running ignores start() and turns round from where it is; a stopped
        // one plays from the end that suits its direction.
        a->setDirection(show ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        a->start();
    }
}

void CompletionArtwork::showEvent(QShowEvent*)
{
    // Passing this as context drops the call if the widget is destroyed first. On a later showing
    // the checkmark is already set, so the call changes nothing.
    QTimer::singleShot(1000, this, [this] { setShowCheckmark(true); });
}

void CompletionArtwork::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal b = back_.currentValue().toDouble();
    const qreal f = front_.currentValue().toDouble();
    // Back layer: its gradient turns from the text colours to green and mint as the checkmark comes.
    const QColor text = palette().color(QPalette::WindowText);
    QLinearGradient back(0, 0, 0, height());
    // The colours change in one step with the flag; only opacity and scale follow the animation.
    back.setColorAt(0, showCheckmark_ ? QColor(0x34, 0xC7, 0x59) : text);
    back.setColorAt(1, showCheckmark_ ? QColor(0x00, 0xC7, 0xBE) : withAlpha(text, 0.55));
    // As b goes from 0 to 1 the bolt shield fades out and grows: at 0.5 it has half opacity and
    // scale 1.25.
    paintShield(p, rect(), ShieldSymbol::bolt, back, withAlpha(palette().color(QPalette::Window), 0.9), 1 - b, 1 + 0.5 * b);
    QLinearGradient mark(0, height() / 2.0, 0, height());
    mark.setColorAt(0, QColor(0x34, 0xC7, 0x59));
    mark.setColorAt(1, QColor(0x29, 0xC7, 0x72)); // green blended 20 % towards mint
    // OutBack passes 1 before it settles. Opacity is clamped, but the scale takes the raw value so
    // that the overshoot shows: f = 1.1 gives opacity 1 and scale 1.03.
    paintShield(p, rect(), ShieldSymbol::checkmark, QBrush(Qt::white), mark, std::clamp(f, 0.0, 1.0), 0.7 + 0.3 * f);
}

void paintCursor(QPainter& p, const QRectF& rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // The arrow is drawn in a 24-unit square and sized by the rectangle's height alone; the width
    // is ignored.
    const qreal k = rect.height() / 24.0;
    p.scale(k, k);
    QPainterPath arrow;
    arrow.moveTo(5, 2);
    arrow.lineTo(5, 19);
    arrow.lineTo(9.5, 15);
    arrow.lineTo(12.5, 21.5);
    arrow.lineTo(15, 20.3);
    arrow.lineTo(12.2, 14);
    arrow.lineTo(18, 14);
    arrow.closeSubpath();
    for (int i = 3; i >= 1; --i) {
        QPainterPathStroker s;
        s.setWidth(2 + i * 1.5);
        s.setJoinStyle(Qt::RoundJoin);
        p.fillPath(s.createStroke(arrow), QColor(0, 0, 0, 40));
    }
    QPainterPathStroker heavy;
    heavy.setWidth(3);
    heavy.setJoinStyle(Qt::RoundJoin);
    // White goes under the black arrow as a rim. The shift of 0.5 makes it 2 units wide on
    // right-hand vertical edges and 1 on left-hand ones.
    p.fillPath(heavy.createStroke(arrow.translated(0.5, 0)).united(arrow.translated(0.5, 0)), Qt::white);
    p.fillPath(arrow, Qt::black);
    p.restore();
}

LoginItemCellView::LoginItemCellView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(360, 56);
}

void LoginItemCellView::setOn(bool on)
{
    on_ = on;
    update();
}

void LoginItemCellView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCell(p, QPointF(0, 0), *this, on_);
}

// Static and given its state as arguments, so the animated preview can paint the same row; here
// on_ is the parameter, not the member. The style widget supplies only palette and font.
void LoginItemCellView::paintCell(QPainter& p, const QPointF& origin, const QWidget& style, bool on_)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = style.palette();
    auto font = [&style] { return style.font(); };
    // The uneven inset leaves room for the shadow, with the most below. At origin (0, 0) the box
    // runs from (4, 2) to (356, 50).
    const QRectF box = QRectF(origin, QSizeF(360, 56)).adjusted(4, 2, -4, -6);
    // Shadow below the box: black at 0.33, about 10 points of blur, 4 points down.
    for (int i = 5; i >= 1; --i)
        p.fillPath([&] {
            QPainterPath s;
            s.addRoundedRect(box.translated(0, 4).adjusted(-i, -i, i, i), 6 + i, 6 + i);
            return s;
        }(),
                   QColor(0, 0, 0, int(255 * 0.33 / 8)));
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 6, 6);
    p.fillPath(boxPath, palette.color(QPalette::Base));
    p.setPen(QPen(withAlpha(palette.color(QPalette::WindowText), 0.12), 1));
    p.drawPath(boxPath);

    // The application's icon, or a drawn tile from blue to cyan when it has none.
    const QRectF icon(box.left() + 8, box.center().y() - 21, 42, 42);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        appIcon.paint(&p, icon.toRect());
    } else {
        QLinearGradient g(icon.topLeft(), icon.bottomLeft());
        g.setColorAt(0, QColor(0x00, 0x7A, 0xFF));
        g.setColorAt(1, QColor(0x32, 0xAD, 0xE6));
        QPainterPath tile;
        tile.addRoundedRect(icon.adjusted(3, 3, -3, -3), 8, 8);
        p.fillPath(tile, g);
    }
    QFont title = font();
    // Converts a height of 13 pixels to points at 96 dpi, giving 9.75.
    title.setPointSizeF(13 * 0.75);
    title.setWeight(QFont::DemiBold);
    QFont detail = font();
    detail.setPointSizeF(11 * 0.75);
    const qreal textLeft = icon.right() + 12;
    p.setPen(palette.color(QPalette::WindowText));
    p.setFont(title);
    p.drawText(QRectF(textLeft, box.top() + 8, 220, 18), Qt::AlignLeft | Qt::AlignVCenter, QCoreApplication::translate("Localizable", "Mavrel"));
    p.setFont(detail);
    p.setPen(withAlpha(palette.color(QPalette::WindowText), 0.55));
    p.drawText(QRectF(textLeft, box.top() + 27, 230, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("Localizable", "1 item: 1 item affects all users"));

    // The small switch: no sliding, the on and off switches are two different drawings.
    const QRectF track(box.right() - 8 - 32, box.center().y() - 9, 32, 18);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 9, 9);
    p.fillPath(trackPath, on_ ? palette.color(QPalette::Highlight) : withAlpha(palette.color(QPalette::WindowText), 0.18));
    const qreal knob = 16;
    // A 16-point knob in an 18-point track leaves a margin of 1: its left edge is at 331 when on
    // and 317 when off.
    const QRectF knobRect(on_ ? track.right() - knob - 1 : track.left() + 1, track.top() + 1, knob, knob);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawEllipse(knobRect);
    p.restore();
}

AnimatedLoginItemPreview::AnimatedLoginItemPreview(QWidget* parent) : QWidget(parent)
{
    // Taller than the 56-point row because the cursor, 24 high and resting at y 35, reaches down
    // to 59.
    setFixedSize(360, 70);
    step_.setSingleShot(true);
    connect(&step_, &QTimer::timeout, this, [this] { advanceAnimation(); });
    move_.setDuration(1000);
    move_.setEasingCurve(easeInOut());
    connect(&move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        cursorPosition_ = v.toPointF();
        update();
    });
}

void AnimatedLoginItemPreview::scheduleNextStep(double seconds)
{
    // Starting a timer that is already running restarts it, so at most one step is pending.
    step_.start(int(std::lround(seconds * 1000)));
}

void AnimatedLoginItemPreview::advanceAnimation()
{
    // phase_ names the phase whose wait has just ended; each case applies the next one and sets
    // its duration. A full cycle takes 1.2 + 0.2 + 2.0 + 0.6 + 0.3 = 4.3 seconds.
    switch (phase_) {
    case Phase::idle:
        showCursor_ = true;
        move_.stop();
        move_.setStartValue(cursorPosition_);
        move_.setEndValue(QPointF(320, 35));
        move_.start();
        phase_ = Phase::moveCursorIn;
        // Longer than the 1000 ms move, so the cursor has arrived before the click.
        scheduleNextStep(1.2);
        break;
    case Phase::moveCursorIn:
        clickDown_ = true;
        phase_ = Phase::click;
        scheduleNextStep(0.2);
        break;
    case Phase::click:
        clickDown_ = false;
        // The switch turns on as the press is released, not when it begins.
        on_ = true;
        phase_ = Phase::pause;
        scheduleNextStep(2.0);
        break;
    case Phase::pause:
        showCursor_ = false;
        on_ = false;
        phase_ = Phase::fadeOut;
        scheduleNextStep(0.6);
        break;
    case Phase::fadeOut:
        move_.stop();
        // The cursor is hidden by now, so its jump back to the start is not seen.
        cursorPosition_ = QPointF(50, 20);
        phase_ = Phase::idle;
        scheduleNextStep(0.3);
        break;
    }
    update();
}

void AnimatedLoginItemPreview::showEvent(QShowEvent*)
{
    // Each showing starts a fresh cycle from rest.
    phase_ = Phase::idle;
    showCursor_ = clickDown_ = false;
    cursorPosition_ = QPointF(50, 20);
    on_ = false;
    scheduleNextStep(0.3);
}

void AnimatedLoginItemPreview::hideEvent(QHideEvent*)
{
    // The cycle stops once the preview is no longer shown.
    step_.stop();
    // The move runs on its own clock, so stopping the step timer alone would let it go on.
    move_.stop();
}

void AnimatedLoginItemPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    LoginItemCellView::paintCell(p, QPointF(0, 0), *this, on_);
    if (!showCursor_)
        return;
    const qreal s = clickDown_ ? 0.8 : 1.0;
    // Shrinks the cursor around its centre: at 0.8 the corner moves in by 2.4 and the side becomes
    // 19.2, so the middle stays 12 from cursorPosition_ on both axes.
    const QRectF r(cursorPosition_.x() + 12 - 12 * s, cursorPosition_.y() + 12 - 12 * s, 24 * s, 24 * s);
    paintCursor(p, r);
}

} // namespace mavrel::daemonclient
