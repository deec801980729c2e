/*
 * Gathers small Qt widgets: scroll views that can animate or refuse scrolling, labels that report
 * their size along one axis, a splitter without a visible divider, and image and text views with a
 * vibrancy flag. An animated scroll moves both scroll bars from the kit's animation clock, and a
 * new scroll first stops the one under way. The hugging label sends its size hint and its height
 * for a width through one measuring function. A vibrancy change reaches its views by a walk over
 * the application's widgets.
 */
#include "mavrel/ui/views/PlainViews.h"

#include "mavrel/kit/Animation.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mavrel::ui {

// ---- animating scroll view ----

AnimatingScrollView::AnimatingScrollView(QWidget* parent) : DisablableScrollView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

QPoint AnimatingScrollView::scrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

// The start value is read from the scroll bars, so a new scroll carries on from wherever an
// interrupted one had got to.
void AnimatingScrollView::scrollTo(QPoint point, double seconds)
{
    if (animation_)
        animation_->stop();
    // Written as a negation so that NaN, for which every comparison is false, jumps straight to
    // the target as well.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        horizontalScrollBar()->setValue(point.x());
        verticalScrollBar()->setValue(point.y());
        return;
    }
    // Started on the kit's clock, which deletes it once stopped; tests drive it by hand.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(QPointF(scrollPosition()));
    animation->setEndValue(QPointF(point));
    // The cap keeps the millisecond count within int: 3600 s gives 3,600,000, while 0.25 s gives
    // 250.
    animation->setDuration(int(std::lround(std::min(seconds, 3600.0) * 1000)));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const QPointF p = v.toPointF();
        horizontalScrollBar()->setValue(int(std::lround(p.x())));
        verticalScrollBar()->setValue(int(std::lround(p.y())));
    });
    animation_ = animation;
    kit::AnimationClock::current().start(animation);
}

// ---- hugging text fields ----

RSDimensionHuggingTextField::RSDimensionHuggingTextField(Dimension hugged, QWidget* parent)
    : PlainLabel(parent, ColorRef::named(ColorRef::Role::label)), huggedDimension(hugged)
{
    setWordWrap(hugged == Dimension::vertical);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The axis that is not hugged comes back as -1. Of bounds, only the width is read, and only when
// hugging vertically; a width of 0 or less means no wrapping limit.
QSizeF RSDimensionHuggingTextField::intrinsicSize(const QString& text, const QFont& font, QSizeF bounds, Dimension hugged)
{
    const QFontMetricsF fm(font);
    const double huge = std::numeric_limits<float>::max();
    if (hugged == Dimension::vertical) {
        const double width = bounds.width() > 0 ? bounds.width() : huge;
        // Empty text is measured as one space and the result is at least one font height, so an
        // empty field keeps the height of a line.
        const QRectF box = fm.boundingRect(QRectF(0, 0, width, huge), Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text);
        return {-1, std::ceil(std::max(box.height(), fm.height()))};
    }
    return {std::ceil(fm.horizontalAdvance(text)), -1};
}

QSize RSDimensionHuggingTextField::sizeHint() const
{
    const QSizeF s = intrinsicSize();
    const QSize base = PlainLabel::sizeHint();
    return {s.width() >= 0 ? int(s.width()) : base.width(), s.height() >= 0 ? int(s.height()) : base.height()};
}

int RSDimensionHuggingTextField::heightForWidth(int width) const
{
    // When hugging horizontally this gives -1, Qt's usual answer for a widget whose height does
    // not depend on its width.
    return int(intrinsicSize(text(), font(), QSizeF(width, height()), huggedDimension).height());
}

void RSDimensionHuggingTextField::setText(const QString& text)
{
    PlainLabel::setText(text);
    updateGeometry();
}

// ---- scroll view that can stop scrolling ----

void DisablableScrollView::wheelEvent(QWheelEvent* event)
{
    if (scrollEnabled_) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Not taken: Qt hands the event to the widget around this one, or drops it at the window.
    event->ignore();
}

DividerlessSplitView::DividerlessSplitView(QWidget* parent) : QSplitter(parent)
{
    setHandleWidth(0);
    setChildrenCollapsible(false);
}

// ---- vibrancy ----

bool vibrancyFromUserInfo(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo)
        return false;
    const auto it = userInfo->find(QStringLiteral("enableVibrancy"));
    // The type is checked before the value, so a number 1 or the string "true" counts as off.
    if (it == userInfo->end() || it->typeId() != QMetaType::Bool)
        return false;
    return it->toBool();
}

void postToggleVibrancy(const std::optional<QVariantMap>& userInfo)
{
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* image = qobject_cast<VibrantImageView*>(w))
            image->toggleVibrancy(userInfo);
        else if (auto* field = qobject_cast<VibrantTextField*>(w))
            field->toggleVibrancy(userInfo);
    }
}

VibrantImageView::VibrantImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void VibrantImageView::setVibrant(bool on)
{
    vibrant_ = on;
    update();
}

void VibrantImageView::setImage(ImageRef image)
{
    image_ = std::move(image);
    update();
}

void VibrantImageView::paintEvent(QPaintEvent*)
{
    if (!image_ || image_->isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200x100 image in a 100x100 view is scaled to 100x50 and centred, with 25 left free above
    // and below.
    const QSizeF fitted = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), *image_);
}

VibrantTextField::VibrantTextField(QWidget* parent) : PlainLabel(parent, ColorRef::named(ColorRef::Role::label)) {}

void VibrantTextField::setVibrant(bool on)
{
    vibrant_ = on;
    update();
}

} // namespace mavrel::ui
