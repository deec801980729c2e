/*
 * Adds hover, tap, long-press and drag-and-drop handling to widgets in two ways. The watchers are
 * event filters that are children of the view and return false, so the view still receives its
 * events. The drag and drop views are widgets laid over the target; they handle the mouse and drop
 * events themselves, and a follower keeps them sized to the view and on top. Decisions about drag
 * data and drops are left to the delegates, with taps reported through callbacks.
 */
#include "mavrel/viewkit/Interaction.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace mavrel::viewkit {

// --- Hover

HoverWatcher* HoverWatcher::install(QWidget* view, std::function<void(bool)> callback)
{
    if (!view)
        return nullptr;
    // One watcher per view: a repeated install returns the first and drops the new callback.
    if (auto* existing = view->findChild<HoverWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        return existing; // the first callback stays
    return new HoverWatcher(view, std::move(callback));
}

HoverWatcher::HoverWatcher(QWidget* view, std::function<void(bool)> callback) : QObject(view), callback_(std::move(callback))
{
    // The watcher is a child of the view, so it lives as long as the view does and needs no
    // separate cleanup.
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
}

bool HoverWatcher::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = static_cast<QWidget*>(watched);
    // Enter and leave are both reported only while the view's window is active.
    if (callback_ && w->isActiveWindow()) {
        if (event->type() == QEvent::Enter)
            callback_(true);
        else if (event->type() == QEvent::Leave)
            callback_(false);
    }
    return false;
}

// --- Tap highlight

TapHighlighter* TapHighlighter::install(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress, bool enabled)
{
    return view ? new TapHighlighter(view, std::move(onTap), std::move(onLongPress), enabled) : nullptr;
}

TapHighlighter::TapHighlighter(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress, bool enabled)
    : QObject(view), view_(view), shade_(new QWidget(view)), timer_(new QTimer(this)), onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)), enabled_(enabled)
{
    // Brightness lowered by 0.1: a black veil at 10 %.
    shade_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shade_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26)"));
    shade_->hide();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { setPressed(true); });
    view->installEventFilter(this);
}

// The veil is resized and raised on each change, so it fits after the view was resized and covers
// children added since the last press.
void TapHighlighter::setPressed(bool pressed)
{
    pressed_ = pressed;
    if (!view_)
        return;
    shade_->setGeometry(view_->rect());
    shade_->setVisible(pressed && enabled_);
    shade_->raise();
}

bool TapHighlighter::eventFilter(QObject*, QEvent* event)
{
    if (!enabled_)
        return false;
    // A press shows the veil and starts the timer. Moving too far while the timer runs ends the
    // highlight and rules out a long press, but the release can still count as a tap. Once the
    // timer has fired, movement no longer cancels anything.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        start_ = static_cast<QMouseEvent*>(event)->position();
        setPressed(true);
        timer_->start(longPressMs);
        break;
    case QEvent::MouseMove:
        if (timer_->isActive() && QLineF(start_, static_cast<QMouseEvent*>(event)->position()).length() > longPressDistance) {
            timer_->stop();
            setPressed(false);
        }
        break;
    case QEvent::MouseButtonRelease: {
        // A long press is one still highlighted after the timer ran out. This must be read before
        // stop(), which would make a short press look the same.
        const bool longPress = pressed_ && !timer_->isActive();
        timer_->stop();
        setPressed(false);
        // The long-press callback runs on release, not when the timer fires, and a release inside
        // the view then also calls the tap callback.
        if (longPress && onLongPress_)
            onLongPress_();
        if (view_ && view_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()) && onTap_)
            onTap_();
        break;
    }
    default:
        break;
    }
    return false;
}

// --- Tap, drag and drop views

TapView::TapView(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {}

// QWidget ignores presses by default and passes them to the parent; accepting makes this view
// receive the matching release.
void TapView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TapView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (onTap_)
        onTap_();
}

DragView::DragView(DragDelegate* delegate, std::function<QMimeData*()> data, std::function<void()> onTap, QWidget* parent)
    : TapView(std::move(onTap), parent), delegate_(delegate), data_(std::move(data))
{
}

void DragView::mousePressEvent(QMouseEvent* e)
{
    last_ = e->position();
    e->accept();
}

void DragView::mouseMoveEvent(QMouseEvent* e)
{
    // The tracker is fed the step since the last mouse event, not the distance from the press.
    const QPointF d = e->position() - last_;
    last_ = e->position();
    // Without a delegate or data no drag can run, so none is started (it would never finish).
    if (!tracker_.moved(d.x(), d.y(), delegate_ && data_))
        return;
    QMimeData* mime = data_();
    if (!mime) {
        // No data means no drag, so the tracker is told at once that it is over; otherwise
        // releases could go on being taken for the end of a drag.
        tracker_.finished();
        return;
    }
    // The view may be destroyed before the delegate reports the end, so the callback holds a
    // guarded pointer. The delegate has to invoke it when the drag ends, since that is what resets
    // the tracker.
    QPointer<DragView> self(this);
    delegate_->startDrag(this, mime, content_ ? content_() : QImage(), [self] {
        if (self)
            self->tracker_.finished();
    });
}

void DragView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // The release that belongs to a drag must not count as a tap.
    if (!tracker_.isDragging() && onTap_)
        onTap_();
}

DragDestinationView::DragDestinationView(DragDestinationDelegate* delegate, std::function<void()> onTap, QWidget* parent)
    : TapView(std::move(onTap), parent), delegate_(nullptr)
{
    setDelegate(delegate);
}

void DragDestinationView::setDelegate(DragDestinationDelegate* delegate)
{
    delegate_ = delegate;
    // Whether drops are accepted at all is settled here, once. A delegate whose type list later
    // goes from empty to filled has to be set again.
    setAcceptDrops(delegate_ && !delegate_->acceptedTypes().isEmpty());
}

bool DragDestinationView::carriesAccepted(const QMimeData* data) const
{
    // A true result also guarantees a delegate, which the enter, move and drop handlers rely on
    // when they call it.
    if (!delegate_ || !data)
        return false;
    for (const QString& t : delegate_->acceptedTypes())
        if (data->hasFormat(t))
            return true;
    return false;
}

void DragDestinationView::dragEnterEvent(QDragEnterEvent* e)
{
    if (!carriesAccepted(e->mimeData())) {
        e->ignore();
        return;
    }
    // The delegate picks the action from the data and position; IgnoreAction refuses the drag.
    const Qt::DropAction a = delegate_->entered(e->mimeData(), e->position());
    if (a == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(a);
    e->accept();
}

void DragDestinationView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!carriesAccepted(e->mimeData())) {
        e->ignore();
        return;
    }
    const Qt::DropAction a = delegate_->updated(e->mimeData(), e->position());
    if (a == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(a);
    e->accept();
}

void DragDestinationView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (delegate_)
        delegate_->exited();
}

void DragDestinationView::dropEvent(QDropEvent* e)
{
    // The delegate's perform runs only for data with an accepted format, and its result decides
    // whether the drop is reported as taken.
    if (carriesAccepted(e->mimeData()) && delegate_->perform(e->mimeData(), e->position()))
        e->acceptProposedAction();
    else
        e->ignore();
}

// --- Modifiers

namespace {

// Keeps an overlay on the exact frame of the widget it covers, above the widget's own children.
class CoverFollower : public QObject {
public:
    // Being a child of the cover, the follower goes away with it. The cover is placed at once
    // because no resize may follow.
    CoverFollower(QWidget* view, QWidget* cover) : QObject(cover), cover_(cover)
    {
        view->installEventFilter(this);
        place(view);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A child added to the view would be stacked above the cover, so that event raises the
        // cover again.
        if (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)
            place(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void place(QWidget* view)
    {
        if (!cover_)
            return;
        cover_->setGeometry(view->rect());
        cover_->raise();
    }
    QPointer<QWidget> cover_;
};

} // namespace

QImage improvedDragContent()
{
    QImage content(200, 100, QImage::Format_ARGB32_Premultiplied);
    content.fill(Qt::red);
    return content;
}

DragView* onDragImproved(QWidget* view, DragDelegate* delegate, std::function<QMimeData*()> data, std::function<void()> onTap)
{
    if (!view)
        return nullptr;
    auto* drag = new DragView(delegate, std::move(data), std::move(onTap), view);
    drag->setContent(&improvedDragContent);
    // Owned by the overlay, so the pointer is not kept.
    new CoverFollower(view, drag);
    // A child created under a widget that is already visible stays hidden until it is shown.
    drag->show();
    return drag;
}

DragDestinationView* onDropImproved(QWidget* view, DragDestinationDelegate* delegate, std::function<void()> onTap)
{
    if (!view)
        return nullptr;
    auto* drop = new DragDestinationView(delegate, std::move(onTap), view);
    new CoverFollower(view, drop);
    drop->show();
    return drop;
}

} // namespace mavrel::viewkit
