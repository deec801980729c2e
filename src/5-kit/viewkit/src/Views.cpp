/*
 * Implements the drawn widgets: separators, handler-driven views, translucent backgrounds and a
 * scroll view with an inset bar. The painted ones read the render environment afresh in paintEvent
 * where their colours depend on it, and leave the choice of values to the rule and painting
 * functions. Little is cached between paints, so a repaint is enough to pick up a changed scheme
 * or window state.
 */
#include "mavrel/viewkit/Views.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Rules.h"

#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mavrel::viewkit {

// --- Separator

Separator::Separator(double thickness, Qt::Orientations direction, QWidget* parent)
    : QWidget(parent), thickness_(thickness), direction_(direction)
{
    // Widgets have whole-pixel sizes, so the thickness is rounded up here and the exact value is
    // kept for painting.
    const int t = std::max(0, int(std::ceil(thickness)));
    if (direction == Qt::Vertical)
        setFixedWidth(t);
    else if (direction == Qt::Horizontal)
        setFixedHeight(t);
    setSizePolicy(direction == Qt::Vertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  direction == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize Separator::sizeHint() const
{
    const int t = std::max(0, int(std::ceil(thickness_)));
    return {direction_ == Qt::Vertical ? t : 1, direction_ == Qt::Horizontal ? t : 1};
}

void Separator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    QRectF r = rect();
    // The exact thickness is centred in the rounded widget: 0.5 in a height of 1 starts at 0.25.
    // With both orientations set, or none, the whole rect is filled.
    if (direction_ == Qt::Horizontal)
        r = QRectF(0, (height() - thickness_) / 2, width(), thickness_);
    else if (direction_ == Qt::Vertical)
        r = QRectF((width() - thickness_) / 2, 0, thickness_, height());
    p.fillRect(r, separatorColor(env.colorScheme, env.increasedContrast));
}

// --- Custom drawing

CustomDrawingView::CustomDrawingView(Handler handler, QWidget* parent) : QWidget(parent), handler_(std::move(handler)) {}

void CustomDrawingView::setDrawingHandler(Handler handler)
{
    handler_ = std::move(handler);
    update();
}

void CustomDrawingView::paintEvent(QPaintEvent* e)
{
    if (!handler_)
        return;
    QPainter p(this);
    // The clip holds the handler to the widget's own area; the rect it receives is just the part
    // that needs repainting.
    p.setClipRect(rect());
    handler_(p, e->rect());
}

StretchedTextView::StretchedTextView(QString text, QFont font, QColor color, QWidget* parent)
    : CustomDrawingView({}, parent)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // The handler is set in the body because it captures this. The view owns the handler, so the
    // pointer stays valid while it can run, and reading rect() at paint time makes the text follow
    // a resize.
    setDrawingHandler([this, text, font, color](QPainter& p, const QRect&) {
        const QFontMetricsF fm(font);
        const QSizeF measured(fm.horizontalAdvance(text), fm.height());
        // Empty text has no width but still a font height; the default QSizeF is invalid and makes
        // the transform refuse it.
        const auto t = stretchedTextTransform(text.isEmpty() ? QSizeF() : measured, QRectF(rect()));
        if (!t)
            return;
        p.setRenderHint(QPainter::TextAntialiasing);
        // The true argument combines with the painter's present transform; replacing it would lose
        // the widget's own offset.
        p.setTransform(*t, true);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(QPointF(0, 0), measured), Qt::AlignLeft | Qt::AlignTop, text);
    });
}

// --- Overlay backgrounds and effect views

OverlayBackground::OverlayBackground(QWidget* parent) : QWidget(parent) {}

void OverlayBackground::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const OverlayBackgroundLook look = overlayBackgroundLook(env.colorScheme, env.windowActive);
    const QColor base = adjusted(colors::rgbGray(look.gray, look.alpha), look.brightness, look.contrast);
    QPainter p(this);
    // An inactive window has vibrancy 0, which leaves the front layer fully opaque. An active one
    // has 0.5, so the back layer's blend shows through more.
    paintVibrant(p, vibrancyLayers(env, look.vibrancy), [&](QPainter& q) { q.fillRect(rect(), base); });
}

VisualEffectView::VisualEffectView(EffectMaterial material, EffectBlending blending, EffectState state, QWidget* parent)
    : QWidget(parent), material_(material), blending_(blending), state_(state)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectView::update(EffectMaterial material, EffectBlending blending, EffectState state)
{
    material_ = material;
    blending_ = blending;
    state_ = state;
    // This overload hides QWidget's update, so the repaint request has to name the base class.
    QWidget::update();
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    // An explicit active state ignores the window; following the window counts as active only
    // while the window is, and other states are drawn inactive.
    const bool active = state_ == EffectState::active || (state_ == EffectState::followsWindowActiveState && env.windowActive);
    QPainter p(this);
    p.fillRect(rect(), fill(material_, env.dark(), active));
}

OverlayControlBackground::OverlayControlBackground(bool disabled, QWidget* parent)
    : VisualEffectView(EffectMaterial::menu, EffectBlending::withinWindow, EffectState::followsWindowActiveState, parent)
{
    if (disabled)
        kit::setOpacity(this, 0);
}

// --- Inset scroll view and bitmaps

InsetScrollView::InsetScrollView(int topPadding, QWidget* content, std::optional<int> scrollInset, QWidget* parent)
    : QScrollArea(parent), padding_(topPadding), scrollInset_(std::max(0, scrollInset.value_or(topPadding))),
      scroller_(new QScrollBar(Qt::Vertical, this))
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (padding_ > 0) {
        spacer_ = new QWidget(holder);
        spacer_->setFixedHeight(padding_);
        column->addWidget(spacer_);
    }
    if (content)
        column->addWidget(content);
    // The holder is stretched to fill the viewport, and this takes up the slack, so short content
    // stays at the top under the padding.
    column->addStretch(1);
    setWidget(holder);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Lists and scrollers show what lies behind them.
    viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which turns background filling on for the widget it is given.
    holder->setAutoFillBackground(false);
    // Our bar mirrors the hidden one: same range, page and position, both ways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, scroller_, [this](int lo, int hi) {
        scroller_->setRange(lo, hi);
        scroller_->setPageStep(verticalScrollBar()->pageStep());
        scroller_->setVisible(hi > lo);
    });
    // The two bars drive each other without looping, because setValue emits nothing when the value
    // is already set.
    connect(inner, &QScrollBar::valueChanged, scroller_, &QScrollBar::setValue);
    connect(scroller_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    scroller_->setVisible(false);
}

QRect InsetScrollView::scrollerFrame(QSize size, int barWidth, int scrollInset)
{
    // The bar sits at the right edge, below the inset: 300 by 200 with a bar of 12 and an inset of
    // 40 gives x 288, y 40, height 160. An inset beyond the height leaves a bar of height 0.
    const int inset = std::clamp(scrollInset, 0, std::max(0, size.height()));
    const int w = std::clamp(barWidth, 0, std::max(0, size.width()));
    return {size.width() - w, inset, w, std::max(0, size.height() - inset)};
}

void InsetScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    scroller_->setGeometry(scrollerFrame(size(), scroller_->sizeHint().width(), scrollInset_));
    // Keeps the bar above the viewport, which now covers the full width beneath it.
    scroller_->raise();
}

std::optional<QImage> bitmapImage(QWidget* view)
{
    if (!view)
        return std::nullopt;
    // A plain widget without a layout has an invalid hint, so its current size is used. The view
    // is then really resized and keeps that size after the grab.
    const QSize s = view->sizeHint().isValid() ? view->sizeHint() : view->size();
    if (s.isEmpty())
        return std::nullopt;
    view->resize(s);
    QImage img = view->grab().toImage();
    if (img.isNull())
        return std::nullopt;
    return img;
}

} // namespace mavrel::viewkit
