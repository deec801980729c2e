/*
 * Draws and runs a set of small controls: a flat colour button, a disclosure button, a sliding
 * switch, a push button, a label that fades between texts, and a line chart with captions. Free
 * functions work out sizes and positions from plain numbers, and the widgets feed them their
 * current state. For the animated controls, a state change computes target values, which are
 * either set directly or handed to the animation helpers, and painting draws whatever the current
 * values are. The mouse handlers show a press at once but report it only on release.
 */
#include "mavrel/ui/controls/Controls.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/strings/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

namespace {

// With control points on the diagonal, x and y stay equal, so progress is proportional to time.
// The object is static because KeshSwitch stores its address in lastCurve_.
const CubicBezierCurve& linearCurve()
{
    static const CubicBezierCurve c(QPointF(0, 0), QPointF(1, 1));
    return c;
}

// The first control point lies above 1, so the motion runs past its target and comes back: at
// curve parameter 0.6 the value is about 1.08.
const CubicBezierCurve& overshootCurve()
{
    static const CubicBezierCurve c(QPointF(0.25, 1.5), QPointF(0.5, 1));
    return c;
}

// Derived from the text colour, so the line stays visible on both light and dark palettes.
QColor separatorColor(const QPalette& p)
{
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.15);
    return c;
}

QColor accentColor(const QPalette& p)
{
    return p.color(QPalette::Highlight);
}

} // namespace

// ----- Shared helpers -----

QString localizedYesNo(bool value)
{
    return value ? Localized::generalYes() : Localized::generalNo();
}

Qt::CheckState controlState(bool value)
{
    return value ? Qt::Checked : Qt::Unchecked;
}

CardLook cardLook(const QPalette& palette)
{
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.05);
    return {fill, 16, 1, separatorColor(palette)};
}

void paintCard(QPainter& painter, const QRectF& rect, const CardLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on the outline, so the rectangle is pulled in by half the border width to
    // keep the whole stroke inside. A border of 1 moves each side in by 0.5.
    const QRectF r = rect.adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2, -look.borderWidth / 2);
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(r, look.cornerRadius, look.cornerRadius);
    painter.restore();
}

// ----- Geometry -----

QRectF switchKnobFrame(QSizeF bounds, bool shownOn, bool ignoreRatio, bool isActive)
{
    // Leaves a margin of 1 around the knob. For 46 by 28 with the ratio ignored, the knob is 26 by
    // 26 and sits at x = 1 when off and at 46 - 26 - 1 = 19 when on.
    constexpr double b = 1;
    const double w = std::max(0.0, bounds.width());
    const double h = std::max(0.0, bounds.height() - 2 * b);
    double kw = h;
    // While pressed, a different divisor changes the knob's width. Since x is derived from that
    // width, the outer edge stays 1 away from the border on either side.
    if (!ignoreRatio)
        kw = std::max(0.0, w - 2 * b) / (isActive ? KeshSwitch::kGoldenRatio : KeshSwitch::kDecreasedGoldenRatio);
    const double x = shownOn ? w - kw - b : b;
    return QRectF(x, b, kw, h);
}

double roundHalfAway(double v)
{
    return std::round(v);   // std::round rounds halves away from zero
}

// Places title and icon and reports how much width is left over. With bounds 100 by 30, a title of
// 60 by 14 and a 16 by 16 icon on the left, spacingX is round(24 / 3) = 8, so the icon lands at
// (8, 7), the title at (34, 8), and extra is 8.
FlatButtonPlacement flatButtonPlacement(QSizeF bounds, QSizeF titleSize, QRectF iconFrame, ImagePosition position)
{
    FlatButtonPlacement p;
    const double spacingX = roundHalfAway((bounds.width() - (iconFrame.width() + titleSize.width())) / 3);
    const double spacingY = roundHalfAway((bounds.height() - (iconFrame.height() + titleSize.height())) / 3);
    const bool side = position == ImagePosition::imageLeft || position == ImagePosition::imageRight;
    // Only an icon beside the title takes up width in this sum; above or below, it shares the
    // title's horizontal space.
    const double sideIcon = side ? iconFrame.width() : 0;
    p.extra = bounds.width() - sideIcon - spacingX - 8 - titleSize.width();
    // When the content does not fit, the returned bounds are widened by the missing amount, while
    // extra stays negative to tell the caller to resize. The positions below use the widened
    // bounds, but the spacing still comes from the original width.
    if (p.extra < 0)
        bounds.setWidth(bounds.width() + std::abs(p.extra));
    p.bounds = bounds;
    const double W = bounds.width(), H = bounds.height();
    QPointF title, icon = iconFrame.topLeft();
    switch (position) {
    case ImagePosition::imageLeft:
        title = {W - titleSize.width() - 6, roundHalfAway((H - titleSize.height()) / 2)};
        icon = {spacingX, roundHalfAway((H - iconFrame.height()) / 2)};
        break;
    case ImagePosition::imageRight:
        title = {4, roundHalfAway((H - titleSize.height()) / 2)};
        icon = {W - iconFrame.width() - spacingX, roundHalfAway((H - iconFrame.height()) / 2)};
        break;
    case ImagePosition::imageBelow:
        title = {roundHalfAway((W - titleSize.width()) / 2), 2};
        icon = {roundHalfAway((W - iconFrame.width()) / 2), H - spacingY - iconFrame.height()};
        break;
    case ImagePosition::imageAbove:
        title = {roundHalfAway((W - titleSize.width()) / 2), H - titleSize.height() - 2};
        icon = {roundHalfAway((W - iconFrame.width()) / 2), spacingY};
        break;
    // For the remaining positions the title is centred and the icon keeps the origin it came in
    // with.
    default:
        title = {roundHalfAway((W - titleSize.width()) / 2), roundHalfAway((H - titleSize.height()) / 2)};
        break;
    }
    p.title = QRectF(title, titleSize);
    p.icon = QRectF(icon, iconFrame.size());
    return p;
}

QSizeF disclosureCellSize(double titleWidth, double alternateTitleWidth, double imageWidth, double alternateImageWidth)
{
    using M = DisclosureMetrics;
    // Uses the wider of the two titles and of the two images, so the button need not change its
    // width when it switches between them.
    return QSizeF(2 * M::leftTextPadding + std::max(titleWidth, alternateTitleWidth) + M::rightTextPadding
                      + std::max(imageWidth, alternateImageWidth) + M::rightImagePadding,
                  M::height);
}

QRectF disclosureTitleRect(QSizeF bounds, QSizeF titleSize)
{
    return QRectF(DisclosureMetrics::leftTextPadding, (bounds.height() - titleSize.height()) * 0.5, titleSize.width(), bounds.height());
}

QRectF disclosureImageRect(QSizeF bounds, QSizeF imageSize)
{
    // An empty image has no place to go, so the result is a null rectangle instead of one with
    // zero size at the right edge.
    if (imageSize.isEmpty())
        return {};
    return QRectF(bounds.width() - DisclosureMetrics::rightImagePadding - imageSize.width(), (bounds.height() - imageSize.height()) / 2,
                  imageSize.width(), imageSize.height());
}

// Keeps the newest values, taken from the end, and numbers them from zero as x. With a limit of 3,
// the values 1, 2, 3, 4 become 2, 3, 4 at x = 0, 1, 2. If empty space is to be drawn, a single 5
// becomes 0, 0, 5, so short series start at the right.
std::vector<QPointF> chartPoints(const std::vector<double>& values, std::optional<int> maxCount, bool drawEmptySpace)
{
    std::vector<double> chosen = values;
    if (maxCount) {
        // A negative limit counts as zero, which yields no points; without a limit the values pass
        // through unchanged.
        const std::size_t n = static_cast<std::size_t>(std::max(0, *maxCount));
        if (chosen.size() > n)
            chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(n));
        if (drawEmptySpace && chosen.size() < n)
            chosen.insert(chosen.begin(), n - chosen.size(), 0.0);
    }
    std::vector<QPointF> points;
    points.reserve(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i)
        points.emplace_back(static_cast<double>(i), chosen[i]);
    return points;
}

// ----- Flat button -----

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover, false);
    positionTitleAndImage();
}

void FlatButton::setMomentary(bool m)
{
    momentary_ = m;
    animateColor(on_);
}

void FlatButton::setGlow(double radius, double opacity)
{
    glowRadius_ = radius;
    glowOpacity_ = opacity;
    animateColor(on_);
}

void FlatButton::setColors(const Colors& c)
{
    colors_ = c;
    animateColor(on_);
}

// A null image is ignored and the old pair stays in place. A null alternate is allowed: painting
// then uses the main image in both states.
void FlatButton::setImage(const QImage& image, const QImage& alternate)
{
    if (image.isNull())
        return;
    image_ = image;
    alternate_ = alternate;
    positionTitleAndImage();
}

void FlatButton::setImagePosition(ImagePosition p)
{
    imagePosition_ = p;
    positionTitleAndImage();
}

// Until a title font is set, the title counts as having no size and is not painted, so this call
// is what makes the text appear.
void FlatButton::setTitleFont(const QFont& font)
{
    titleFont_ = font;
    setFont(font);
    positionTitleAndImage();
}

// Changes the look only and emits nothing; action() comes from mouseReleaseEvent() alone. That
// lets the press and drag handlers use it for a preview.
void FlatButton::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    animateColor(on);
}

// Picks the colour set for the given state and moves the button, border and icon colours towards
// it. The title colour has no animation and switches immediately.
void FlatButton::animateColor(bool on)
{
    colorsApplied_ = true;
    const double duration = on ? onAnimationDuration : offAnimationDuration;
    const QColor background = on ? colors_.activeButton : colors_.button;
    const QColor border = on ? colors_.activeBorder : colors_.border;
    titleColor_ = on ? colors_.activeText : colors_.text;
    const QColor icon = on ? colors_.activeIcon : colors_.icon;
    const QColor glow = on ? colors_.activeIcon : QColor(Qt::transparent);
    if (isAnimated) {
        const AnimationSpec spec{duration, linearCurve()};
        // The start value is given explicitly because a colour that was never set is invalid.
        // Transparent stands in for it, so the first change fades in.
        kit::animateProperty(this, "currentButtonColor", background, spec, {}, buttonColor_.isValid() ? QVariant(buttonColor_) : QVariant(QColor(Qt::transparent)));
        kit::animateProperty(this, "currentBorderColor", border, spec, {}, borderColor_.isValid() ? QVariant(borderColor_) : QVariant(QColor(Qt::transparent)));
        kit::animateProperty(this, "currentIconColor", icon, spec, {}, iconColor_.isValid() ? QVariant(iconColor_) : QVariant(QColor(Qt::transparent)));
        if (glowRadius_ > 0 && glowOpacity_ > 0)
            glowColor_ = glow;
    } else {
        buttonColor_ = background;
        borderColor_ = border;
        iconColor_ = icon;
        glowColor_ = glow;
    }
    update();
}

// Lays out title and icon again, and must run after any change to text font, image, position or
// size. When the content does not fit, it also widens the widget.
void FlatButton::positionTitleAndImage()
{
    const QSizeF titleSize = titleFont_ ? QFontMetricsF(*titleFont_).size(Qt::TextSingleLine, text()) : QSizeF();
    // The previous icon origin is passed in because positions that do not place the icon return it
    // unchanged.
    const QRectF iconFrame = image_.isNull() ? QRectF(placement_.icon.topLeft(), QSizeF()) : QRectF(placement_.icon.topLeft(), image_.size());
    placement_ = flatButtonPlacement(size(), titleSize, iconFrame, imagePosition_);
    if (placement_.extra < 0) {
        std::printf("Update frame with %g extra space\n", placement_.extra);
        std::fflush(stdout);
        // The resize leads back here through resizeEvent(), until extra is no longer negative.
        // With a 60 wide title and a 16 wide icon on the left, a width of 80 grows to 85, 87 and
        // then 88, where extra is 0.
        resize(qCeil(placement_.bounds.width()), height());
    }
    update();
}

void FlatButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    positionTitleAndImage();
}

void FlatButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        kit::setOpacity(this, isEnabled() ? 1.0 : 0.5);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setPen(borderWidth > 0 && borderColor_.isValid() ? QPen(borderColor_, borderWidth) : Qt::NoPen);
    p.setBrush(buttonColor_.isValid() ? buttonColor_ : QColor(Qt::transparent));
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    const bool glow = glowRadius_ > 0 && glowOpacity_ > 0 && glowColor_.alpha() > 0;
    // Uses the image purely as a mask: SourceIn keeps its alpha and replaces its colours. The glow
    // is drawn from here as well, before the image so that it lies behind, and is therefore absent
    // when there is no image or no icon colour.
    auto stencil = [&](const QImage& img, const QColor& color) {
        if (img.isNull() || !color.isValid() || color.alpha() == 0)
            return;
        QImage tinted(img.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.drawImage(0, 0, img);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), color);
        tp.end();
        if (glow) {
            QColor g = glowColor_;
            // The glow gets half the configured opacity, scaled by the colour's own alpha. An
            // opaque colour with an opacity of 0.8 is painted at 0.4.
            g.setAlphaF(g.alphaF() * glowOpacity_ * 0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(placement_.icon.adjusted(-glowRadius_, -glowRadius_, glowRadius_, glowRadius_));
        }
        // The target rectangle was measured from the main image, so an alternate of another size
        // is scaled to fit it.
        p.drawImage(placement_.icon, tinted);
    };
    if (!alternate_.isNull() && on_)
        stencil(alternate_, iconColor_);
    else
        stencil(image_, iconColor_);
    if (titleFont_ && !text().isEmpty()) {
        p.setFont(*titleFont_);
        p.setPen(titleColor_.isValid() ? titleColor_ : colors_.text);
        p.drawText(placement_.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    }
}

// Shows the outcome right away and keeps the earlier state in pressedState_, so the later handlers
// can go back to it. A momentary button is shown on; any other is flipped.
void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    pressed_ = true;
    pressedState_ = on_;
    setOn(momentary_ ? true : !on_);
}

// Leaving the button during a press restores the old state, and coming back shows the new one
// again, so the user can see what a release would do.
void FlatButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    const bool target = momentary_ ? true : !pressedState_;
    setOn(inside ? target : pressedState_);
}

// A momentary button returns to its old state wherever it is released, while a toggle keeps the
// new one only if released inside. The state is final before action() is emitted, so slots read
// the right value.
void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (momentary_ || !inside)
        setOn(pressedState_);
    if (inside)
        Q_EMIT action();
}

// ----- Disclosure button -----

namespace {

// Black is only a placeholder here: paintEvent() recolours the arrow through its alpha. It points
// down for a checked button and to the right otherwise.
QImage arrowImage(bool down)
{
    QImage img(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (down)
        p.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(5, 6.5), QPointF(8, 3.5)}));
    else
        p.drawPolyline(QPolygonF({QPointF(3.5, 2), QPointF(6.5, 5), QPointF(3.5, 8)}));
    return img;
}

} // namespace

DisclosureButton::DisclosureButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
    resize(sizeHint());
}

void DisclosureButton::setTitle(const QString& t)
{
    title_ = t;
    resize(sizeHint());
    update();
}

void DisclosureButton::setAlternateTitle(const QString& t)
{
    alternateTitle_ = t;
    resize(sizeHint());
    update();
}

QSize DisclosureButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The two tens are the side length of the square that arrowImage() draws, so they have to
    // change together.
    const QSizeF s = disclosureCellSize(fm.horizontalAdvance(title_), fm.horizontalAdvance(alternateTitle_), 10, 10);
    return s.toSize();
}

// The title is part of the hover look: it fades in with the background and is gone when the
// pointer effect is off, leaving just the arrow.
void DisclosureButton::setHoverHighlighted(bool on, bool animated)
{
    hover_ = on;
    QColor target = palette().color(QPalette::Button);
    if (!on)
        target = Qt::transparent;
    if (animated) {
        const AnimationSpec spec{kit::durations::standard, linearCurve()};
        kit::animateProperty(this, "titleOpacity", on ? 1.0 : 0.0, spec);
        kit::animateProperty(this, "backgroundColor", target, spec);
    } else {
        titleOpacity_ = on ? 1 : 0;
        background_ = target;
    }
    update();
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (background_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(r, 3, 3);
    }
    if (isDown()) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, 3, 3);
    }
    const QFontMetricsF fm(font());
    if (titleOpacity_ > 0) {
        p.setOpacity(titleOpacity_);
        p.setPen(palette().color(QPalette::ButtonText));
        const QRectF tr = disclosureTitleRect(r.size(), QSizeF(fm.horizontalAdvance(title_), fm.height()));
        // Only the x of the title rectangle is used. The text box covers the full height, and the
        // alignment flag centres the text vertically.
        p.drawText(QRectF(tr.x(), 0, r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
        // The title's opacity must be reset, or the arrow below would fade with it.
        p.setOpacity(1);
    }
    QImage arrow = arrowImage(isChecked());
    QPainter ap(&arrow);
    ap.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ap.fillRect(arrow.rect(), palette().color(QPalette::ButtonText));
    ap.end();
    p.drawImage(disclosureImageRect(r.size(), arrow.size()), arrow);
}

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
    // Serves the large size, and also any value outside the enumerators.
    return {69, 41};
}

KeshSwitch::KeshSwitch(QWidget* parent) : QWidget(parent), lastCurve_(&linearCurve())
{
    resize(sizeOf(Size::small));
    setFocusPolicy(Qt::StrongFocus);
    // Set by hand because a widget that is not yet shown gets its resize event later, so knob_
    // would otherwise still be empty here.
    knob_ = knobFrame();
}

// Gives the place where the knob should rest for the current state, whereas knob_ holds where it
// is drawn at this moment of an animation.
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

// Setting the value from code emits no action(); only release() does. Setting the present value
// again does nothing, so a running animation goes on.
void KeshSwitch::setOn(bool on, bool animated)
{
    if (on == isOn)
        return;
    isOn = on;
    reload(animated);
}

// Moves the knob and the track colour to what the current state asks for, so callers update their
// flags first and then call this. A zero duration applies the target at once.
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
    // The colour always uses the linear curve, even when the knob overshoots, so that its progress
    // stays between 0 and 1.
    progressAnimation_ = kit::animateProperty(this, "onProgress", progress, {lastDuration_, linearCurve()});
}

void KeshSwitch::press()
{
    if (blocked())
        return;
    active_ = true;
    reload(true);
}

// Acts on every fourth move event: the first three are only counted, and the fourth resets the
// count and is handled. The side is then chosen by the middle of the control, so at a width of 46
// any x above 23 means on.
void KeshSwitch::dragTo(double x)
{
    if (++dragEvents_ <= 3)
        return;
    dragEvents_ = 0;
    if (blocked())
        return;
    hasDragged_ = true;
    draggingTowardsOn_ = x > width() / 2.0;
    reload(true);
}

// After a drag the side last dragged to decides; after a plain click the value flips. Dragging
// away and back again leaves the value as it was and emits nothing.
void KeshSwitch::release()
{
    // Cleared even when the switch is blocked, so that a partial count does not carry over into
    // the next drag.
    dragEvents_ = 0;
    if (blocked())
        return;
    active_ = false;
    const bool next = hasDragged_ ? draggingTowardsOn_ : !isOn;
    if (next != isOn) {
        isOn = next;
        Q_EMIT action();
    }
    hasDragged_ = false;
    draggingTowardsOn_ = false;
    // Comes after action() and after the drag flags are cleared, so the knob settles according to
    // whatever state the slots have left, and on the linear curve.
    reload(true);
}

void KeshSwitch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize places the knob directly, since the old position has no meaning in the new bounds.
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
    const QColor fill = kit::interpolatedColor(disabledBackgroundColor, tintColor, [](double t) { return t; }, onProgress_);
    p.setPen(QPen(borderColor, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    if (isEnabled()) {
        QColor shadow(0, 0, 0, qRound(0.15 * 255));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        // The shadow is the knob's shape moved down by 1.5 and enlarged by 0.5 on each side,
        // painted before the knob so that just its rim shows.
        const QRectF s = knob_.translated(0, 1.5).adjusted(-0.5, -0.5, 0.5, 0.5);
        p.drawRoundedRect(s, s.height() / 2, s.height() / 2);
    }
    p.setPen(QPen(QColor(0, 0, 0, qRound(0.2 * 255)), 0.5));
    p.setBrush(knobBackgroundColor);
    p.drawRoundedRect(knob_, knob_.height() / 2, knob_.height() / 2);
    // The icon follows the committed value and not the dragged side, so it changes on release
    // rather than during the drag.
    const QImage& icon = isOn ? activeIcon_ : inactiveIcon_;
    if (!icon.isNull())
        p.drawImage(QPointF(knob_.x() + (knob_.width() - icon.width()) / 2, knob_.y() + (knob_.height() - icon.height()) / 2), icon);
}

Qt::CheckState onOffNextState(Qt::CheckState current)
{
    // A partially checked state goes to unchecked, and the result is never partial, so the cycle
    // has two states even on a tristate control.
    return current == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
}

// ----- Drawn push button -----

MavrelButtonView::MavrelButtonView(QWidget* parent) : QWidget(parent), text_(new QLabel(this))
{
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignCenter);
    QFont f = text_->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    text_->setFont(f);
    // The label covers part of the button, and without this it would be the target of the clicks
    // made on the text.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyStyle();
}

void MavrelButtonView::setStyle(Style s)
{
    style_ = s;
    applyStyle();
}

void MavrelButtonView::setSize(Size s)
{
    size_ = s;
    applyStyle();
}

void MavrelButtonView::setTitle(const std::optional<QString>& title)
{
    text_->setText(title.value_or(QString()));
}

// Derives colours, border and height from the style, the size and the palette at the time of the
// call. It overwrites backgroundColor, borderColor and borderWidth, so custom values have to be
// assigned after setStyle() or setSize().
void MavrelButtonView::applyStyle()
{
    const QPalette pal = palette();
    borderColor = separatorColor(pal);
    QColor title;
    switch (style_) {
    case Style::primary:
        title = Qt::white;
        backgroundColor = accentColor(pal);
        borderWidth = 0;
        break;
    case Style::standard:
        title = pal.color(QPalette::ButtonText);
        backgroundColor = pal.color(QPalette::Button);
        borderWidth = 1;
        break;
    case Style::destructive:
        title = Qt::white;
        backgroundColor = QColor(255, 59, 48);
        borderWidth = 0;
        break;
    }
    QPalette tp = text_->palette();
    tp.setColor(QPalette::WindowText, title);
    text_->setPalette(tp);
    fixedHeight_ = size_ == Size::standard ? 30 : 32;
    setFixedHeight(fixedHeight_);
}

// Checks in order of priority: no background colour gives an invalid colour, which paintEvent()
// skips; then the disabled state, at 35 percent of the normal alpha; then the pressed state, which
// uses the palette's highlight in every style.
QColor MavrelButtonView::fillColor() const
{
    if (!backgroundColor)
        return {};
    if (!isEnabled()) {
        QColor c = *backgroundColor;
        c.setAlphaF(c.alphaF() * 0.35);
        return c;
    }
    if (highlighted_)
        return palette().color(QPalette::Highlight).darker(130);
    return *backgroundColor;
}

void MavrelButtonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centres a text box of 80 percent of the width and 16 high. At 100 by 30 that is x = 10, y =
    // 7, 80 wide.
    const int w = qRound(width() * 0.8);
    text_->setGeometry((width() - w) / 2, (height() - 16) / 2, w, 16);
}

void MavrelButtonView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The mouse handlers return early while disabled, so a button disabled during a press
        // would otherwise keep its highlight.
        highlighted_ = false;
        update();
    }
}

void MavrelButtonView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    if (const QColor fill = fillColor(); fill.isValid())
        p.fillPath(path, fill);
    if (borderColor && borderWidth > 0) {
        // Clipped to the path, so only the inner half of the line shows.
        p.setClipPath(path);
        p.setPen(QPen(*borderColor, borderWidth * 2));
        p.drawPath(path);
    }
}

void MavrelButtonView::mousePressEvent(QMouseEvent*)
{
    if (!isEnabled())
        return;
    highlighted_ = true;
    mouseDown_ = true;
    update();
}

void MavrelButtonView::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    // The highlight follows the pointer in and out, but only for a press that began on this
    // button.
    highlighted_ = rect().contains(event->position().toPoint()) && mouseDown_;
    update();
}

void MavrelButtonView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // The flag is copied before it is cleared, because the test below still needs it. Resetting
    // and scheduling the repaint come first, so the callback finds the button already at rest.
    const bool wasDown = mouseDown_;
    highlighted_ = false;
    mouseDown_ = false;
    update();
    if (inside && wasDown && action)
        action();
}

// ----- Animating text field -----

AnimatingTextField::AnimatingTextField(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void AnimatingTextField::setStringValue(const QString& value, bool animated, double interval)
{
    if (text() == value)
        return;
    if (!animated) {
        setText(value);
        return;
    }
    // The text is set later, halfway through the fade, and by then the label may have been
    // deleted. The guarded pointer becomes null in that case.
    QPointer<AnimatingTextField> self(this);
    animateChange([self, value] {
        if (self)
            self->setText(value);
    }, interval);
}

// Fades out, makes the change while nothing is visible, and fades back in, with half the interval
// for each part: 0.3 gives 0.15 out and 0.15 in. A negative interval is treated as zero.
void AnimatingTextField::animateChange(std::function<void()> change, double interval)
{
    const quint64 g = ++counter_;
    generation_ = g;
    const AnimationSpec half{std::max(0.0, interval) * 0.5, CubicBezierCurve::easeOut()};
    QPointer<AnimatingTextField> self(this);
    kit::animateOpacity(this, 0, half, [self, g, change = std::move(change), half] {
        if (!self)
            return;
        change();
        // A newer call has raised generation_, and then the fade in is left to that call. Without
        // the test, an older change would bring the label back while the newer one is fading it
        // out.
        if (self->generation_ == g)
            kit::animateOpacity(self, 1, half);
    });
}

// ----- Chart with caption -----

ChartInfoView::ChartInfoView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 12, 0);
    l->setSpacing(2);
    auto make = [this, l](double scale, bool bold) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(bold);
        label->setFont(f);
        l->addWidget(label);
        return label;
    };
    titleLabel = make(1.15, true);
    subtitleLabelOne = make(0.9, false);
    subtitleLabelTwo = make(0.9, false);
    subtitleLabelThree = make(0.9, false);
    // Takes up the spare height below the labels, so they stay together at the top.
    l->addStretch();
}

void ChartInfoView::setup(const Model& model)
{
    titleLabel->setText(model.title);
    // A missing subtitle clears the label, so no text from an earlier model remains.
    subtitleLabelOne->setText(model.subtitleOne.value_or(QString()));
    subtitleLabelTwo->setText(model.subtitleTwo.value_or(QString()));
    subtitleLabelThree->setText(model.subtitleThree.value_or(QString()));
}

void LineChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The left margin of 28 makes room for the value labels, which are drawn in a box 24 wide
    // starting at 0.
    const QRectF area = QRectF(rect()).adjusted(28, 6, -6, -18);
    const QColor axis = separatorColor(palette());
    p.setPen(QPen(axis, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.topLeft(), area.bottomLeft());
    if (points_.empty())
        return;
    // Starting from zero means the range always includes it: values from 5 to 10 are drawn on a
    // scale of 0 to 10, and values from -2 to 4 on a scale of -2 to 4. Infinite and NaN values do
    // not take part.
    double lo = 0, hi = 0;
    for (const QPointF& pt : points_) {
        if (!std::isfinite(pt.y()))
            continue;
        lo = std::min(lo, pt.y());
        hi = std::max(hi, pt.y());
    }
    // If all values are zero the range is empty, and a span of 1 avoids dividing by zero; the line
    // then runs along the bottom. The next line treats a single point likewise, with a step of 0.
    const double span = hi - lo > 0 ? hi - lo : 1;
    const double xs = points_.size() > 1 ? area.width() / static_cast<double>(points_.size() - 1) : 0;
    QPainterPath line;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const double y = std::isfinite(points_[i].y()) ? points_[i].y() : lo;
        // Points are spaced evenly by index, and y is flipped because widget coordinates grow
        // downwards. On a scale of 0 to 10 and a height of 100, the value 5 lies 50 above the
        // bottom. Values that are not finite sit at the lowest level.
        const QPointF q(area.left() + xs * static_cast<double>(i), area.bottom() - (y - lo) / span * area.height());
        if (i == 0)
            line.moveTo(q);
        else
            line.lineTo(q);
    }
    // The area is the line itself, extended down to the base, back to the left edge and closed. It
    // is painted first so that the line stays crisp on top.
    QPainterPath fill = line;
    fill.lineTo(line.currentPosition().x(), area.bottom());
    fill.lineTo(area.left(), area.bottom());
    fill.closeSubpath();
    const QColor accent = accentColor(palette());
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    QColor top = accent, bottom = accent;
    top.setAlphaF(0.5);
    bottom.setAlphaF(0.1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(fill, g);
    p.setPen(QPen(accent, 1.5));
    p.drawPath(line);
    p.setPen(palette().color(QPalette::PlaceholderText));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    // Labels the top and bottom of the scale with three significant digits, so 1234 is written as
    // 1.23e+03.
    p.drawText(QRectF(0, area.top() - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(hi, 'g', 3));
    p.drawText(QRectF(0, area.bottom() - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(lo, 'g', 3));
}

MavrelLineChartView::MavrelLineChartView(QWidget* parent)
    : QWidget(parent), stack_(new QWidget(this)), info_(new ChartInfoView(stack_)), chart_(new LineChart(stack_))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* l = new QHBoxLayout(stack_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The captions keep their natural width, and the chart, with a stretch of 1, takes the rest.
    l->addWidget(info_, 0, Qt::AlignVCenter);
    l->addWidget(chart_, 1);
    // setup() shows the stack as its first step, so hiding it has to come afterwards.
    setup(model_);
    // Nothing shows until a model is applied again.
    stack_->hide();
}

void MavrelLineChartView::setModel(const Model& model)
{
    model_ = model;
    setup(model);
}

void MavrelLineChartView::setup(const Model& model)
{
    stack_->show();
    info_->setup(model.info);
    // The values are cut or padded here, so the chart itself knows nothing of the model's limit
    // and draws each point it receives.
    chart_->setPoints(chartPoints(model.values, model.maxCount, model.drawEmptySpace));
}

} // namespace mavrel::ui
