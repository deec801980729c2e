/*
 * Turns Qt mouse, wheel and pinch events into calls on a delegate that the view holds only weakly.
 * Handlers ask guard for the delegate, which yields it only while the view is enabled, the
 * delegate is alive and its options include that kind of event. Press, move and release share the
 * drag state: a press resets it, and moves add to it until the threshold starts a drag.
 * InteractiveView lays such a view over its content and forwards hover, press and tap to
 * callbacks.
 */
#include "mavrel/kit/Interaction.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <cmath>

namespace mavrel::kit {

InteractionView::InteractionView(QWidget* parent) : QWidget(parent)
{
    updateTracking();
}

void InteractionView::setDelegate(std::weak_ptr<InteractionViewDelegate> delegate)
{
    delegate_ = std::move(delegate);
    // Hover and mouse tracking are set from the options as they are now. guard reads the options
    // afresh at each event, but a delegate that later turns on mouseOver or mouseMoved needs
    // updateTracking to run again.
    updateTracking();
}

void InteractionView::updateTracking()
{
    auto d = delegate_.lock();
    const int opts = d ? d->interactionOptions() : 0;
    setAttribute(Qt::WA_Hover, (opts & mouseOver) != 0);
    setMouseTracking((opts & mouseMoved) != 0);
}

std::shared_ptr<InteractionViewDelegate> InteractionView::guard(int option) const
{
    if (!isEnabled)
        return nullptr;
    auto d = delegate_.lock();
    if (!d || !(d->interactionOptions() & option))
        return nullptr;
    return d;
}

QPointF InteractionView::normalized(QPointF l) const
{
    const double w = width(), h = height();
    if (!(w > 0) || !(h > 0))
        return {};
    // Maps the view to -1…1 on both axes with 0 at the centre: x = 150 in a view 200 wide gives
    // 0.5.
    return {l.x() * 2 / w - 1, l.y() * 2 / h - 1};
}

void InteractionView::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    // Hover reaches the delegate only while the window is the active one.
    if (!window()->isActiveWindow())
        return;
    if (auto d = guard(mouseOver))
        d->mouseOverChanged(true);
}

void InteractionView::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // Unlike entering, leaving is reported in an inactive window too, so a hover ends even if the
    // window lost focus meanwhile.
    if (auto d = guard(mouseOver))
        d->mouseOverChanged(false);
}

void InteractionView::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    // Every press starts the drag state afresh.
    isDragging_ = false;
    activeDragDistance_ = 0;
    activeDragDelta_ = {};
    lastWasDrag_ = false;
    lastPos_ = e->position();
    if (auto d = guard(mouseDown))
        d->mouseDownAt(flipped(e->position()));
}

void InteractionView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    lastWasDrag_ = false;
    if (auto d = guard(mouseUp))
        d->mouseUpAt(flipped(e->position()));
}

void InteractionView::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    // Deltas in the flipped frame: up is positive y.
    const QPointF delta(e->position().x() - lastPos_.x(), -(e->position().y() - lastPos_.y()));
    lastPos_ = e->position();
    if (!(e->buttons() & Qt::LeftButton)) {
        lastWasDrag_ = false;
        if (auto d = guard(mouseMoved))
            d->mouseMovedAt(flipped(e->position()), delta);
        return;
    }
    // With the left button held, a move counts only as a drag and never reaches mouseMovedAt.
    auto d = guard(mouseDragged);
    if (!d)
        return;
    // The distance is the path travelled, summed over both axes, so moving back and forth also
    // reaches the threshold.
    activeDragDistance_ += std::abs(delta.x()) + std::abs(delta.y());
    if (!isDragging_) {
        // Moves before the threshold are left out of the total. With a threshold of 4 and steps of
        // 2 to the right, the second step starts the drag with a total of 2, and the third reports
        // 4.
        if (!lastWasDrag_)
            activeDragDelta_ = {};
        if (activeDragDistance_ < d->dragThreshold())
            return;
        isDragging_ = true;
    }
    lastWasDrag_ = true;
    activeDragDelta_ += delta;
    d->mouseDraggedAt(flipped(e->position()), delta, activeDragDelta_);
}

void InteractionView::wheelEvent(QWheelEvent* e)
{
    e->accept();
    auto d = guard(pan);
    if (!d || width() <= 0 || height() <= 0)
        return;
    // Without pixel deltas the wheel angle is used, which Qt gives in eighths of a degree: a notch
    // of 120 becomes 15, or 0.05 of a view 300 high.
    const QPointF px = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 8.0 : QPointF(e->pixelDelta());
    GesturePhase phase = GesturePhase::none;
    switch (e->phase()) {
    case Qt::ScrollBegin: phase = GesturePhase::began; break;
    case Qt::ScrollUpdate: phase = GesturePhase::changed; break;
    case Qt::ScrollEnd: phase = GesturePhase::ended; break;
    // Momentum and wheels without phases are passed on as none.
    default: break;
    }
    d->panned(QPointF(px.x() / width(), px.y() / height()), phase);
}

bool InteractionView::event(QEvent* e)
{
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            if (auto d = guard(magnify)) {
                const QPointF loc = flipped(g->position());
                d->magnified(g->value(), loc, normalized(loc), GesturePhase::changed);
            }
            // A zoom gesture is consumed even when guard turned it down, so it does not go on to
            // QWidget.
            return true;
        }
    }
    return QWidget::event(e);
}

class InteractiveView::Delegate : public InteractionViewDelegate {
public:
    std::function<void(bool)> isHovered, isPressed;
    std::function<void()> onTap;
    // Dragging, panning and magnifying are not asked for, so guard drops those events for this
    // delegate.
    InteractionOptions interactionOptions() const override { return mouseOver | mouseDown | mouseUp; }
    void mouseOverChanged(bool v) override
    {
        if (isHovered)
            isHovered(v);
    }
    void mouseDownAt(QPointF) override
    {
        if (isPressed)
            isPressed(true);
    }
    void mouseUpAt(QPointF) override
    {
        // The pressed state is cleared before the tap is reported, so onTap already runs with the
        // press ended.
        if (isPressed)
            isPressed(false);
        if (onTap)
            onTap();
    }
};

InteractiveView::InteractiveView(QWidget* content, std::function<void(bool)> isHovered, std::function<void(bool)> isPressed,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), delegate_(std::make_shared<Delegate>()), overlay_(new InteractionView(this))
{
    delegate_->isHovered = std::move(isHovered);
    delegate_->isPressed = std::move(isPressed);
    delegate_->onTap = std::move(onTap);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    if (content)
        grid->addWidget(content, 0, 0);
    // The overlay keeps only a weak reference: delegate_ must stay a member here, or the callbacks
    // would stop.
    overlay_->setDelegate(delegate_);
    // The overlay was created before the content joined this widget, so it has to be raised to
    // receive the mouse first.
    overlay_->raise();
}

void InteractiveView::resizeEvent(QResizeEvent*)
{
    // The overlay is not in the grid layout, so its geometry has to follow the widget by hand.
    overlay_->setGeometry(rect());
    overlay_->raise();
}

} // namespace mavrel::kit
