/*
 * Paints a shared image so that it fills the widget, cut by the crop rule of
 * ImageLayerView::sourceRect. setImage swaps the image and asks for a repaint; paintEvent works
 * out the crop in points and turns it into pixels. Without a pinned contentScale the painter
 * scales the crop directly, otherwise the crop is first resampled at that density.
 */
#include "mavrel/kit/AspectFillImageView.h"

#include "mavrel/kit/Views.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mavrel::kit {

AspectFillImageView::AspectFillImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void AspectFillImageView::setImage(std::shared_ptr<const QImage> image)
{
    image_ = std::move(image);
    update();
}

double AspectFillImageView::contentsScale() const
{
    // A pinned scale that is zero, negative or not finite falls back to the device's own ratio.
    if (contentScale && std::isfinite(*contentScale) && *contentScale > 0)
        return *contentScale;
    return devicePixelRatioF();
}

QRectF AspectFillImageView::sourceRect(QSizeF imageSize, QSizeF viewSize)
{
    // The kit's one crop rule.
    return ImageLayerView::sourceRect(imageSize, viewSize);
}

void AspectFillImageView::paintEvent(QPaintEvent*)
{
    if (!image_ || image_->isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double imageScale = image_->devicePixelRatio() > 0 ? image_->devicePixelRatio() : 1;
    const QSizeF points(image_->width() / imageScale, image_->height() / imageScale);
    const QRectF src = sourceRect(points, QSizeF(size()));
    // The crop rule worked in points, but drawImage takes pixels of the image: at a ratio of 2, a
    // crop starting at 10 points starts at pixel 20.
    const QRectF pixels(src.topLeft() * imageScale, src.size() * imageScale);
    if (!contentScale) {
        p.drawImage(QRectF(rect()), *image_, pixels);
        return;
    }
    // A pinned scale: the crop is rendered at that many pixels per point first, then shown at the view's size.
    const double scale = contentsScale();
    const QSize target(std::max(1, int(std::lround(width() * scale))), std::max(1, int(std::lround(height() * scale))));
    if (target.width() > 16384 || target.height() > 16384)
        return;
    const QImage crop = image_->copy(pixels.toAlignedRect()).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QRectF(rect()), crop);
}

} // namespace mavrel::kit
