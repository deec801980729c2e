/*
 * Draws images in four ways: cross-faded on change, as a blurred backdrop, scaled by a chosen
 * rule, and as stacked layers placed by alignment. The fading view keeps the old and the new image
 * and lets a progress value from 0 to 1 decide how much of each shows; in fill mode a child widget
 * paints the new one. The backdrop caches its blurred picture until its size changes. The
 * container turns each layer's size wishes into a frame and recomputes the frames on resize or a
 * new alignment.
 */
#include "mavrel/viewkit/Images.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/kit/AspectFillImageView.h"
#include "mavrel/kit/Images.h"
#include "mavrel/support/AssetTypes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mavrel::viewkit {

// --- Images

AnimatingImageView::AnimatingImageView(const QImage& image, bool aspectFill, std::optional<double> contentScale, QWidget* parent)
    : QWidget(parent), current_(image), aspectFill_(aspectFill), contentScale_(effectiveContentScale(aspectFill, contentScale))
{
    setMinimumSize(1, 1);
    // Smaller than the image's own size when space is short.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (aspectFill_) {
        fillView_ = new kit::AspectFillImageView(this);
        fillView_->contentScale = contentScale_;
        fillView_->setImage(std::make_shared<const QImage>(current_));
        // The child covers the whole view, so without this it would take the mouse events meant
        // for this widget.
        fillView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        fillView_->setGeometry(rect());
    }
}

QWidget* AnimatingImageView::imageView()
{
    return fillView_ ? static_cast<QWidget*>(fillView_) : this;
}

void AnimatingImageView::resizeEvent(QResizeEvent*)
{
    if (fillView_)
        fillView_->setGeometry(rect());
}

// The scale applies to filling views only, and no value means images are drawn directly. Missing,
// non-finite or non-positive requests become 1, and larger ones are capped at 16.
std::optional<double> AnimatingImageView::effectiveContentScale(bool aspectFill, std::optional<double> requested)
{
    if (!aspectFill)
        return std::nullopt;
    if (requested && std::isfinite(*requested) && *requested > 0)
        return std::min(*requested, 16.0);
    return 1.0;
}

void AnimatingImageView::setImage(const QImage& image)
{
    // A new image during a fade cancels it and fades from what is shown.
    previous_ = current_;
    current_ = image;
    // Progress and the child's opacity are reset before the animation starts, so the new image
    // cannot flash at full strength.
    progress_ = 0;
    if (fillView_) {
        fillView_->setImage(std::make_shared<const QImage>(current_));
        kit::setOpacity(fillView_, 0);
    }
    kit::animateProperty(this, "progress", 1.0, kit::AnimationSpec{0.25});
    update();
}

// Keeps both halves of the fade in step: the child's opacity carries the new image, and the
// repaint redraws the old one at the remaining strength.
void AnimatingImageView::setProgress(double p)
{
    progress_ = std::clamp(p, 0.0, 1.0);
    if (fillView_)
        kit::setOpacity(fillView_, progress_);
    update();
}

void AnimatingImageView::drawImage(QPainter& p, const QImage& image)
{
    if (image.isNull())
        return;
    const QRectF target = kit::images::resizeDrawRect(image.deviceIndependentSize(), QSizeF(size()),
                                              aspectFill_ ? kit::images::ResizeMode::aspectFill : kit::images::ResizeMode::aspectFit);
    // Fitting views have no content scale and stop here, as do empty targets.
    if (!contentScale_ || target.isEmpty()) {
        p.drawImage(target, image);
        return;
    }
    // Rendered at the content scale first, then shown at the widget's size.
    const QSize pixels(std::max(1, int(std::lround(target.width() * *contentScale_))),
                       std::max(1, int(std::lround(target.height() * *contentScale_))));
    // Bounds the memory of the intermediate image; beyond this nothing is drawn.
    if (pixels.width() > 16384 || pixels.height() > 16384)
        return;
    p.drawImage(target, image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void AnimatingImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    // At progress 0.25 the old image is drawn at 0.75 opacity; once progress reaches 1 it is
    // skipped.
    if (progress_ < 1) {
        p.setOpacity(1 - progress_);
        drawImage(p, previous_);
    }
    // A filling view's aspect-fill child draws the new image over the old one.
    if (fillView_)
        return;
    p.setOpacity(progress_);
    drawImage(p, current_);
}

BlurredWallpaperView::BlurredWallpaperView(QWidget* parent) : QWidget(parent) {}

// Uses the named asset if there is one and a flat colour otherwise. The size is raised to at least
// 1 x 1 so that the image can be created.
QImage BlurredWallpaperView::wallpaper(QSize size)
{
    const QSize s = size.expandedTo(QSize(1, 1));
    if (const auto icon = assets::imageNamed(QStringLiteral("sonoma")))
        return icon->pixmap(s).toImage().scaled(s, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(90, 100, 160));
    return img;
}

void BlurredWallpaperView::paintEvent(QPaintEvent*)
{
    // The blur is costly, so it is redone only when the widget's size no longer matches the cache.
    if (cache_.size() != size()) {
        // Blur radius 50: drawn small and scaled back up smoothly, then enlarged by 1.2 about the centre.
        const QSize small((width() + 24) / 25 + 1, (height() + 24) / 25 + 1);
        const QImage tiny = wallpaper(size()).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache_ = tiny.scaled(size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    // Moving the centre to the origin, scaling and moving back enlarges the picture evenly, which
    // pushes its outer edges out of view.
    p.translate(r.center());
    p.scale(1.2, 1.2);
    p.translate(-r.center());
    p.drawImage(r, cache_);
}

// --- Image view

QRectF imageScalingRect(QSizeF image, QSizeF bounds, ImageScaling scaling)
{
    if (image.isEmpty() || !std::isfinite(image.width()) || !std::isfinite(image.height()) || bounds.isEmpty())
        return {};
    QSizeF s = image;
    switch (scaling) {
    case ImageScaling::axesIndependently: s = bounds; break;
    case ImageScaling::none: break;
    case ImageScaling::proportionallyDown:
        if (s.width() > bounds.width() || s.height() > bounds.height())
            s = image.scaled(bounds, Qt::KeepAspectRatio);
        break;
    case ImageScaling::proportionallyUpOrDown: s = image.scaled(bounds, Qt::KeepAspectRatio); break;
    }
    return {(bounds.width() - s.width()) / 2, (bounds.height() - s.height()) / 2, s.width(), s.height()};
}

ImageView::ImageView(std::optional<QImage> image, ImageScaling scaling, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), scaling_(scaling)
{
    // Low compression resistance: the view may be made smaller than its image.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ImageView::update(std::optional<QImage> image, ImageScaling scaling)
{
    image_ = std::move(image);
    scaling_ = scaling;
    // The size hint comes from the image, so layouts must be told as well. The repaint call below
    // is qualified because this method hides QWidget's update.
    updateGeometry();
    QWidget::update();
}

QSize ImageView::sizeHint() const
{
    // Measured in device-independent units: 200 x 100 pixels at a ratio of 2 ask for 100 x 50.
    return image_ && !image_->isNull() ? image_->deviceIndependentSize().toSize() : QSize(0, 0);
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (!image_ || image_->isNull())
        return;
    const QRectF target = imageScalingRect(image_->deviceIndependentSize(), QSizeF(size()), scaling_);
    if (target.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.drawImage(target, *image_);
}

// --- Container

namespace {
// What a layer asks for: its hint, within its own minimum and maximum (a fixed-size widget has no hint).
QSize preferredLayerSize(const QWidget* w)
{
    // A widget without a hint reports -1 x -1, which the minimum lifts to a usable size: one fixed
    // at 40 x 40 yields 40 x 40. The last step rules out negative sides.
    return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()).expandedTo(QSize(0, 0));
}
} // namespace

ContainerView::ContainerView(Qt::Alignment alignment, std::vector<QWidget*> content, QWidget* parent)
    : QWidget(parent), alignment_(alignment), content_(std::move(content))
{
    // Later views are raised over earlier ones.
    for (QWidget* w : content_)
        if (w) {
            // Reparenting gives the container ownership. It comes before raise, which orders a
            // widget among its current siblings.
            w->setParent(this);
            w->raise();
        }
}

void ContainerView::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    place();
}

QSize ContainerView::sizeHint() const
{
    // Width and height are maximised separately, so layers of 100 x 20 and 30 x 80 ask for 100 x
    // 80.
    QSize s(0, 0);
    for (QWidget* w : content_)
        if (w)
            s = s.expandedTo(preferredLayerSize(w));
    return s;
}

QRect ContainerView::layerFrame(QSize container, QSize layer, Qt::Alignment alignment)
{
    // Layers larger than the container are cut to it. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const int w = std::clamp(layer.width(), 0, std::max(0, container.width()));
    const int h = std::clamp(layer.height(), 0, std::max(0, container.height()));
    // Centred unless a flag says otherwise: a 50 x 30 layer in 200 x 100 with right and top flags
    // lands at (150, 0). Left wins over right, and top over bottom, if both are set.
    int x = (container.width() - w) / 2, y = (container.height() - h) / 2;
    if (alignment & Qt::AlignLeft)
        x = 0;
    else if (alignment & Qt::AlignRight)
        x = container.width() - w;
    if (alignment & Qt::AlignTop)
        y = 0;
    else if (alignment & Qt::AlignBottom)
        y = container.height() - h;
    return {x, y, w, h};
}

void ContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ContainerView::place()
{
    for (QWidget* w : content_) {
        if (!w)
            continue;
        QSize s = preferredLayerSize(w);
        // A layer whose size policy expands along an axis is offered the container's full length
        // there instead of its preferred one.
        if (w->sizePolicy().expandingDirections() & Qt::Horizontal)
            s.setWidth(width());
        if (w->sizePolicy().expandingDirections() & Qt::Vertical)
            s.setHeight(height());
        w->setGeometry(layerFrame(size(), s, alignment_));
    }
}

} // namespace mavrel::viewkit
