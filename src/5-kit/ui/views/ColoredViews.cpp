/*
 * Two views that show a single colour: one as a plain or rounded rectangle, the other through the
 * shape of an image. The image view takes its colour from setColor() or from colorClosure, which
 * relayout() asks again at a resize and at a palette or style change. Neither draws anything while
 * its colour is unset.
 */
#include "mavrel/ui/views/ColoredViews.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mavrel::ui {

ColoredView::ColoredView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ColoredView::setBackgroundColor(std::optional<ColorRef> color)
{
    if (color_ == color)
        return;
    color_ = std::move(color);
    update();
}

void ColoredView::setCornerRadius(double radius)
{
    // A negative radius counts as 0, which takes the plain fill without antialiasing in
    // paintEvent.
    radius_ = std::max(0.0, radius);
    update();
}

void ColoredView::paintEvent(QPaintEvent*)
{
    if (!color_)
        return;
    QPainter p(this);
    if (radius_ <= 0) {
        p.fillRect(rect(), color_->resolved());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, color_->resolved());
}

ColoredImageView::ColoredImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void ColoredImageView::setImage(ImageRef image)
{
    image_ = std::move(image);
    update();
}

void ColoredImageView::setColor(std::optional<QColor> color)
{
    applied_ = color;
    update();
}

void ColoredImageView::relayout()
{
    if (colorClosure) {
        // The closure's answer replaces whatever setColor() had set.
        applied_ = colorClosure();
        update();
    }
}

void ColoredImageView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ColoredImageView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        relayout();
    QWidget::changeEvent(event);
}

void ColoredImageView::paintEvent(QPaintEvent*)
{
    if (!image_ || !applied_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The stencil fills the view, so it stays sharp and in step with the view's size.
    QImage stencil(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // Lets the inner painter work in the view's points while the stencil has one pixel per device
    // pixel.
    stencil.setDevicePixelRatio(devicePixelRatioF());
    stencil.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the stencil is drawn below.
        QPainter s(&stencil);
        s.setRenderHint(QPainter::SmoothPixmapTransform);
        s.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), *image_);
        // SourceIn keeps the alpha already in the stencil and replaces its colours, so only the
        // image's opacity matters: where it is half transparent, the colour is too.
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), *applied_);
    }
    p.drawImage(QPointF(0, 0), stencil);
}

} // namespace mavrel::ui
