/*
 * Runs a button that draws its own border, fill, icon, title and glow, and reports clicks through
 * the action signal. Setters and mouse handlers change the stored state and then call animateColor
 * for colours or positionTitleAndImage for geometry; paintEvent reads the results and caches the
 * glow image. A press shows the new state at once, dragging out takes it back, and the release
 * settles it before action is emitted. The mouse handlers do not call those of QAbstractButton, so
 * its own pressed and checked states take no part in this.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Shapes.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

using namespace controls_detail;

// ----- Flat button -----

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover, false);
    colors_ = defaultColors(palette().color(QPalette::Window).lightness() < 128);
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
    // From here on a palette change no longer swaps in the default colours, see changeEvent.
    colorsGiven_ = true;
    animateColor(on_);
}

FlatButton::Colors FlatButton::defaultColors(bool dark)
{
    if (!dark)
        return Colors{};
    Colors c;
    c.border = QColor(0x6A, 0x6A, 0x70);
    c.activeBorder = QColor(0x9A, 0x9A, 0xA0);
    c.button = QColor(0x3A, 0x3A, 0x3D);
    c.activeButton = QColor(0x4A, 0x4A, 0x4E);
    c.icon = QColor(0xC8, 0xC8, 0xCC);
    c.activeIcon = Qt::white;
    c.text = QColor(0xC8, 0xC8, 0xCC);
    c.activeText = QColor(0xC8, 0xC8, 0xCC);
    return c;
}

void FlatButton::setImage(const QImage& image, const QImage& alternate)
{
    // A null image changes nothing, so the icon and its alternate cannot be cleared by this call.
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

void FlatButton::setTitleFont(const QFont& font)
{
    // Until a title font is set, the text is neither measured nor drawn.
    titleFont_ = font;
    setFont(font);
    positionTitleAndImage();
}

void FlatButton::setOn(bool on)
{
    // mouseMoveEvent calls this for each move during a press, so an unchanged state must not
    // restart the fades.
    if (on == on_)
        return;
    on_ = on;
    animateColor(on);
}

void FlatButton::animateColor(bool on)
{
    colorsApplied_ = true;
    const double duration = on ? onAnimationDuration : offAnimationDuration;
    const QColor background = on ? colors_.activeButton : colors_.button;
    const QColor border = on ? colors_.activeBorder : colors_.border;
    // The title colour switches at once; fill, border and icon fade when isAnimated is set.
    titleColor_ = on ? colors_.activeText : colors_.text;
    const QColor icon = on ? colors_.activeIcon : colors_.icon;
    const QColor glow = on ? colors_.activeIcon : QColor(Qt::transparent);
    if (isAnimated) {
        const AnimationSpec spec{duration, linearCurve()};
        // Each fade is handed the colour held now, or transparent while that colour is still
        // invalid.
        kit::animateProperty(this, "currentButtonColor", background, spec, {}, buttonColor_.isValid() ? QVariant(buttonColor_) : QVariant(QColor(Qt::transparent)));
        kit::animateProperty(this, "currentBorderColor", border, spec, {}, borderColor_.isValid() ? QVariant(borderColor_) : QVariant(QColor(Qt::transparent)));
        kit::animateProperty(this, "currentIconColor", icon, spec, {}, iconColor_.isValid() ? QVariant(iconColor_) : QVariant(QColor(Qt::transparent)));
        // With no glow the colour is left as it was; setGlow calls animateColor again, which
        // brings it up to date.
        if (glowRadius_ > 0 && glowOpacity_ > 0)
            glowColor_ = glow;
    } else {
        // A running change would end on its own value and undo this one.
        for (const char* property : {"currentButtonColor", "currentBorderColor", "currentIconColor"})
            kit::stopPropertyAnimations(this, property);
        buttonColor_ = background;
        borderColor_ = border;
        iconColor_ = icon;
        glowColor_ = glow;
    }
    update();
}

void FlatButton::positionTitleAndImage()
{
    const QSizeF titleSize = titleFont_ ? QFontMetricsF(*titleFont_).size(Qt::TextSingleLine, text()) : QSizeF();
    // The old icon corner is passed in because a position that names no side leaves the icon where
    // it was.
    const QRectF iconFrame = image_.isNull() ? QRectF(placement_.icon.topLeft(), QSizeF()) : QRectF(placement_.icon.topLeft(), image_.size());
    placement_ = flatButtonPlacement(size(), titleSize, iconFrame, imagePosition_);
    if (placement_.extra < 0) {
        std::printf("Update frame with %g extra space\n", placement_.extra);
        std::fflush(stdout);
        // The resize event leads back here until the content fits. With a 16 wide icon on the
        // left, a 60 wide title and a width of 80, the width goes to 85, 87 and 88, where extra is
        // 88 - 16 - 4 - 8 - 60 = 0 and the resizing stops.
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
    // Without colours of its own the button follows the window's appearance.
    if (event->type() == QEvent::PaletteChange && !colorsGiven_) {
        colors_ = defaultColors(palette().color(QPalette::Window).lightness() < 128);
        animateColor(on_);
    }
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setPen(borderWidth > 0 && borderColor_.isValid() ? QPen(borderColor_, borderWidth) : Qt::NoPen);
    p.setBrush(buttonColor_.isValid() ? buttonColor_ : QColor(Qt::transparent));
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    using kit::shapes::tinted;
    const QImage& icon = !alternate_.isNull() && on_ ? alternate_ : image_;
    const bool drawIcon = !icon.isNull() && iconColor_.isValid() && iconColor_.alpha() > 0;
    const bool drawTitle = titleFont_ && !text().isEmpty();
    const QColor title = titleColor_.isValid() ? titleColor_ : colors_.text;
    // The glow is the blurred shadow that icon and title cast together; it only changes with them, so it is
    // made once per look and size.
    if (glowRadius_ > 0 && glowOpacity_ > 0 && glowColor_.alpha() > 0 && (drawIcon || drawTitle)) {
        // glowColor_ jumps to its new value instead of fading, so a running colour fade does not
        // force a new blur on each frame. cacheKey changes when the icon's pixels do.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                .arg(width()).arg(height()).arg(glowRadius_).arg(glowOpacity_).arg(glowColor_.rgba())
                                .arg(icon.cacheKey()).arg(text()).arg(drawIcon);
        if (key != glowKey_) {
            const double dpr = devicePixelRatioF();
            QImage shape(QSize(qCeil(width() * dpr), qCeil(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
            shape.setDevicePixelRatio(dpr);
            shape.fill(Qt::transparent);
            QPainter sp(&shape);
            sp.setRenderHint(QPainter::Antialiasing);
            // Black serves only as a shape here: flatButtonGlow works from the alpha and puts in
            // the glow colour.
            if (drawIcon)
                sp.drawImage(placement_.icon, tinted(icon, Qt::black));
            if (drawTitle) {
                sp.setFont(*titleFont_);
                sp.setPen(Qt::black);
                sp.drawText(placement_.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
            }
            sp.end();
            glow_ = flatButtonGlow(shape, glowRadius_ * dpr, glowColor_, glowOpacity_);
            glowKey_ = key;
        }
        // The target grows by the same margin that flatButtonGlow adds around the shape; if the
        // two differed, the glow would be stretched.
        p.drawImage(QRectF(rect()).adjusted(-glowMargin(glowRadius_), -glowMargin(glowRadius_), glowMargin(glowRadius_),
                                            glowMargin(glowRadius_)),
                    glow_);
    }
    if (drawIcon)
        p.drawImage(placement_.icon, tinted(icon, iconColor_));
    if (drawTitle) {
        p.setFont(*titleFont_);
        p.setPen(title);
        p.drawText(placement_.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    }
}

double glowMargin(double radius)
{
    // A radius of 10 gives ceil(15) = 15; radii above 200 count as 200, so the margin stops at
    // 300. Zero, negative, infinite and NaN radii give 0.
    return std::isfinite(radius) && radius > 0 ? std::ceil(std::min(radius, 200.0) * 1.5) : 0;
}

QImage flatButtonGlow(const QImage& shape, double radius, const QColor& color, double opacity)
{
    // The form !(x > 0) refuses NaN along with zero and negative values.
    if (shape.isNull() || !(radius > 0) || !std::isfinite(radius) || !(opacity > 0))
        return {};
    const double dpr = shape.devicePixelRatio();
    // radius is in device pixels here. It goes back to logical units before the rounding up, so
    // that the margin agrees with the one paintEvent uses: 10 at a ratio of 2 gives glowMargin(5)
    // = 8 and m = 16.
    const int m = int(std::lround(glowMargin(radius / dpr) * dpr));
    // Room around the shape so the blur can spread past the button's edges (the layer does not clip).
    QImage padded(shape.width() + 2 * m, shape.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter pp(&padded);
        pp.drawImage(m, m, shape);
    }
    QColor c = color;
    c.setAlphaF(float(std::clamp(c.alphaF() * std::min(opacity, 1.0), 0.0, 1.0)));
    QImage glow = kit::shapes::tinted(kit::shapes::blurredAlpha(padded, radius), c);
    glow.setDevicePixelRatio(dpr);
    return glow;
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    pressed_ = true;
    // Kept so that dragging out, or the release of a momentary button, can restore it.
    pressedState_ = on_;
    setOn(momentary_ ? true : !on_);
}

void FlatButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // A toggle that was off turns on at the press, off when the pointer leaves and on again when
    // it returns.
    const bool target = momentary_ ? true : !pressedState_;
    setOn(inside ? target : pressedState_);
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (momentary_ || !inside)
        setOn(pressedState_);
    // Emitted last, so a receiver that reads the state finds the settled one.
    if (inside)
        Q_EMIT action();
}

} // namespace mavrel::ui
