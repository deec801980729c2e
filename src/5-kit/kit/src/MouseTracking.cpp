#include "mavrel/kit/MouseTracking.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>

namespace mavrel::kit {

NSMouseTrackingView::NSMouseTrackingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    updateTracking();
}

NSMouseTrackingView::~NSMouseTrackingView()
{
    if (watched_)
        watched_->removeEventFilter(this);
    if (window_)
        window_->removeEventFilter(this);
}

void NSMouseTrackingView::setCallbacks(Callbacks callbacks)
{
    const bool hits = takesHits(callbacks_, hitEnabled_);
    callbacks_ = std::move(callbacks);
    if (hits != takesHits(callbacks_, hitEnabled_))
        updateTracking();
}

void NSMouseTrackingView::setHitEnabled(bool on)
{
    const bool hits = takesHits(callbacks_, hitEnabled_);
    hitEnabled_ = on;
    if (hits != takesHits(callbacks_, hitEnabled_))
        updateTracking();
}

void NSMouseTrackingView::setTrackingOptions(unsigned options)
{
    options_ = options;
    updateTracking();
}

// A view that takes clicks tracks through its own events; one that lets them through (transparent for the mouse,
// so it gets no events) watches the widget beneath it, which receives the enters, leaves and the moves that no
// child takes.
void NSMouseTrackingView::updateTracking()
{
    ++rebuilds_;
    const bool hits = takesHits(callbacks_, hitEnabled_);
    const bool moves = (options_ & mouseMovedOption) != 0;
    setAttribute(Qt::WA_TransparentForMouseEvents, !hits);
    setMouseTracking(hits && moves);
    QWidget* next = hits ? nullptr : parentWidget();
    if (watched_ && watched_ != next)
        watched_->removeEventFilter(this);
    if (next && watched_ != next)
        next->installEventFilter(this);
    watched_ = next;
    if (next && moves)
        next->setMouseTracking(true);
    watchWindow();
}

// A move over a child of the watched widget reaches that widget only when the child lets it through, and a child
// without mouse tracking swallows it; the window sees it first, always.
void NSMouseTrackingView::watchWindow()
{
    QWindow* next = watched_ && (options_ & mouseMovedOption) ? watched_->window()->windowHandle() : nullptr;
    if (next == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    if (next)
        next->installEventFilter(this);
    window_ = next;
    windowMove_.reset();
}

void NSMouseTrackingView::overChanged(bool over)
{
    if (isTrackingEnabled() && callbacks_.mouseOverChanged)
        callbacks_.mouseOverChanged(over);
}

void NSMouseTrackingView::moved(QPointF widgetPoint)
{
    if ((options_ & mouseMovedOption) && isTrackingEnabled() && callbacks_.mouseMoved)
        callbacks_.mouseMoved(reported(widgetPoint, height(), flipYAxis));
}

void NSMouseTrackingView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    overChanged(true);
}

void NSMouseTrackingView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    overChanged(false);
}

void NSMouseTrackingView::mouseMoveEvent(QMouseEvent* event)
{
    // Drags over the view are taken and go no further.
    event->accept();
    if (event->buttons() == Qt::NoButton)
        moved(event->position());
}

void NSMouseTrackingView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!callbacks_.mouseDown && !callbacks_.mouseUp)
        return;
    if (callbacks_.mouseDown && isTrackingEnabled() && inside(event->position()))
        callbacks_.mouseDown();
}

void NSMouseTrackingView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!callbacks_.mouseUp)
        return;
    if (isTrackingEnabled())
        callbacks_.mouseUp(inside(event->position()));
}

bool NSMouseTrackingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && watched_) {
        // The window's enter says where the pointer came in. Coming back to the very spot it left brings no move
        // (the platform drops a move to the last place it knew), so the enter counts as one.
        const bool move = event->type() == QEvent::MouseMove;
        if ((move || event->type() == QEvent::Enter) && watched_->isVisible()) {
            const auto* pe = static_cast<QSinglePointEvent*>(event);
            const QPointF p = mapFromGlobal(pe->globalPosition());
            if (inside(p)) {
                if (move)
                    windowMove_ = std::make_pair(quint64(pe->timestamp()), pe->globalPosition());
                moved(p);
            }
        }
        return false;
    }
    if (watched != watched_)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        overChanged(true);
        break;
    case QEvent::Leave:
        overChanged(false);
        break;
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(event);
        // Already reported when the window saw it.
        if (windowMove_ && windowMove_->first == quint64(me->timestamp()) && windowMove_->second == me->globalPosition())
            break;
        const QPointF p = mapFrom(watched_.data(), me->position());
        if (inside(p))
            moved(p);
        break;
    }
    default:
        break;
    }
    return false;
}

bool NSMouseTrackingView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        updateTracking();
    else if (event->type() == QEvent::Show)
        watchWindow(); // a window gets its handle when first shown
    return QWidget::event(event);
}

} // namespace mavrel::kit
