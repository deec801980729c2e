/*
 * Small widgets for painting and layout: a rounded background, an image that fills its view,
 * translucent materials, a wheel event catcher, a size wrapper and two invisible helpers that
 * report the window they are in. The painting ones compute their geometry or colour in free or
 * static functions without widget state, and their paint events only apply the result.
 */
#include "mavrel/kit/Views.h"

#include "mavrel/support/Appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace mavrel::kit {

// Goes clockwise from the top left, with each line stopping short of a corner that is rounded;
// minY is the top edge, since y grows downwards in Qt. The arcs sweep -90 degrees because Qt
// counts positive angles anticlockwise.
QPainterPath roundedRectPath(const QRectF& r, double radius, unsigned corners)
{
    // At most half the shorter side: a radius of 50 on a 100 by 20 rectangle becomes 10, so that
    // opposite arcs meet but don't overlap.
    const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    auto has = [&](unsigned c) { return rad > 0 && (corners & c); };
    QPainterPath p;
    p.moveTo(r.left() + (has(minXMinYCorner) ? rad : 0), r.top());
    p.lineTo(r.right() - (has(maxXMinYCorner) ? rad : 0), r.top());
    if (has(maxXMinYCorner))
        p.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
    p.lineTo(r.right(), r.bottom() - (has(maxXMaxYCorner) ? rad : 0));
    if (has(maxXMaxYCorner))
        p.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
    p.lineTo(r.left() + (has(minXMaxYCorner) ? rad : 0), r.bottom());
    if (has(minXMaxYCorner))
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270, -90);
    p.lineTo(r.left(), r.top() + (has(minXMinYCorner) ? rad : 0));
    if (has(minXMinYCorner))
        p.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
    p.closeSubpath();
    return p;
}

BackgroundView::BackgroundView(QWidget* parent) : QWidget(parent) {}

void BackgroundView::setBackgroundColor(std::optional<QColor> color)
{
    backgroundColor_ = color;
    update();
}

bool BackgroundView::isOpaque() const
{
    // Rounded corners leave pixels uncovered, so only a square view with a fully solid colour
    // counts.
    return cornerRadius == 0 && backgroundColor_ && backgroundColor_->alphaF() == 1.0;
}

// The closure wins over the stored colour and is asked on each paint, so its result may change
// between paints. With neither set, the view is transparent.
QColor BackgroundView::fillColor() const
{
    if (backgroundColorClosure)
        return backgroundColorClosure();
    return backgroundColor_.value_or(QColor(Qt::transparent));
}

void BackgroundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path. Moving the path inwards by half the border, 1 for a width of
    // 2, keeps the outer half of the line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    const QPainterPath path = roundedRectPath(r, cornerRadius, roundedCorners);
    p.fillPath(path, fillColor());
    if (borderColor && borderWidth > 0) {
        p.setPen(QPen(*borderColor, borderWidth));
        p.drawPath(path);
    }
}

ImageLayerView::ImageLayerView(QWidget* parent) : QWidget(parent) {}

void ImageLayerView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

// The centred part of the image that has the view's proportions, so that it fills the view
// undistorted. An image of 400 by 300 in a 200 by 200 view is cut to 300 by 300 starting at (50,
// 0); in a 400 by 200 view it is cut to 400 by 200 starting at (0, 50).
QRectF ImageLayerView::sourceRect(QSizeF img, QSizeF view)
{
    // The negated comparisons also reject NaN. The empty result makes paintEvent() draw nothing.
    if (!(img.width() > 0) || !(img.height() > 0) || !(view.width() > 0) || !(view.height() > 0))
        return {};
    const double target = view.width() / view.height();
    const double source = img.width() / img.height();
    QSizeF cut = target > source ? QSizeF(img.width(), img.width() / target) : QSizeF(target * img.height(), img.height());
    return QRectF(QPointF((img.width() - cut.width()) / 2, (img.height() - cut.height()) / 2), cut);
}

void ImageLayerView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF src = sourceRect(image_.size(), size());
    if (!src.isEmpty())
        p.drawImage(QRectF(rect()), image_, src);
}

ScrollGestureView::ScrollGestureView(Action action, QWidget* parent) : QWidget(parent), action_(std::move(action))
{
    setFocusPolicy(Qt::ClickFocus);
}

void ScrollGestureView::wheelEvent(QWheelEvent* event)
{
    if (action_)
        action_(event);
    // Accepted even without an action, so that a scroll area around this view doesn't scroll as
    // well.
    event->accept();
}

// When filling, each proposed side is taken and a missing one falls back to the preferred size: a
// width of 300 with no height and a preferred size of 100 by 40 gives 300 by 40.
QSize wrapperSize(bool fill, std::optional<int> w, std::optional<int> h, QSize preferred)
{
    if (!fill)
        return preferred;
    return {w.value_or(preferred.width()), h.value_or(preferred.height())};
}

// Adding the controller to the layout makes it a child of the wrapper, which then owns it. A null
// controller is allowed and leaves an empty wrapper with a size hint of 0 by 0.
ViewControllerWrapper::ViewControllerWrapper(QWidget* viewController, bool fill, QWidget* parent)
    : QWidget(parent), controller_(viewController), fill_(fill)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (controller_) {
        if (fill_)
            controller_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        l->addWidget(controller_);
    }
    if (fill_)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ViewControllerWrapper::sizeHint() const
{
    return controller_ ? controller_->sizeHint() : QSize(0, 0);
}

QSize ViewControllerWrapper::sizeThatFits(std::optional<int> w, std::optional<int> h) const
{
    return wrapperSize(fill_, w, h, sizeHint());
}

VisualEffectView::VisualEffectView(Material m, QWidget* parent) : QWidget(parent), material(m)
{
    // Mouse events pass through to the widget beneath, so the material can cover controls.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor materialFill(Material m, bool dark, bool active)
{
    QColor c;
    switch (m) {
    case Material::titlebar: c = dark ? QColor(44, 44, 46, 235) : QColor(236, 236, 238, 235); break;
    case Material::selection: c = dark ? QColor(10, 132, 255, 110) : QColor(0, 122, 255, 90); break;
    case Material::menu: c = dark ? QColor(40, 40, 44, 200) : QColor(246, 246, 248, 200); break;
    case Material::sidebar: c = dark ? QColor(38, 38, 42, 225) : QColor(228, 228, 232, 225); break;
    case Material::hudWindow: c = dark ? QColor(30, 30, 32, 215) : QColor(236, 236, 238, 215); break;
    case Material::contentBackground: c = dark ? QColor(30, 30, 32, 225) : QColor(250, 250, 250, 225); break;
    case Material::underWindowBackground: c = dark ? QColor(30, 30, 32, 240) : QColor(246, 246, 246, 240); break;
    case Material::hudControlsBackground: c = dark ? QColor(20, 20, 22, 220) : QColor(250, 250, 250, 220); break;
    case Material::bezelBackground: c = dark ? QColor(58, 58, 60, 230) : QColor(220, 220, 224, 230); break;
    case Material::windowBackground:
    default: c = dark ? QColor(36, 36, 38) : QColor(242, 242, 242); break;
    }
    // Inactive windows get a more solid fill, capped at 255: a dark selection goes from 110 to 140
    // and a sidebar from 225 to 255.
    if (!active)
        c.setAlpha(std::min(255, c.alpha() + 30));
    return c;
}

QColor VisualEffectView::fill(Material m, bool dark, bool emphasized)
{
    QColor c = materialFill(m, dark);
    if (emphasized)
        c = dark ? c.lighter(115) : c.darker(105);
    return c;
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = fill(material, isDarkMode(), emphasized);
    // This replaces the emphasized colour, so emphasis shows only while the view is active.
    if (!active)
        c = materialFill(material, isDarkMode(), false);
    p.fillRect(rect(), c);
}

WindowConfigurator::WindowConfigurator(std::function<void(QWidget*)> configure, QWidget* parent)
    : QWidget(parent), configure_(std::move(configure))
{
    setFixedSize(0, 0);
    // A parent passed to the constructor is set before this class's event() can be reached, so
    // that case has to be checked here.
    check();
}

bool WindowConfigurator::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        check();
    return r;
}

// Runs the callback at most once, at the first check that finds a parent. Later moves to another
// parent or window are ignored.
void WindowConfigurator::check()
{
    if (didRun_ || !parentWidget())
        return;
    if (configure_)
        configure_(window());
    didRun_ = true;
}

WindowAccessor::WindowAccessor(std::function<void(QWidget*)> binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding))
{
    setFixedSize(0, 0);
}

// Reports on each change of parent, unlike WindowConfigurator, and passes null when the view loses
// its parent so that the receiver can drop its pointer.
bool WindowAccessor::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::ParentChange) {
        QWidget* w = parentWidget() ? window() : nullptr;
        if (binding_)
            binding_(w);
    }
    return r;
}

} // namespace mavrel::kit
