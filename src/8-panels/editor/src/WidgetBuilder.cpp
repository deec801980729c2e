/*
 * Turns pointer positions and drag callbacks into edits of a panel's two widget lists. A drag
 * starts in beginDrag; draggingUpdated then picks an operation for each new point and queues at
 * most one add or move, which a 50 ms single-shot timer hands to apply. Because an event acts
 * later than it was computed, apply looks widgets up by id and clamps insertion indices. endDrag
 * performs a removal at once and puts the drag state back to rest. Setters announce a change
 * before storing it, so observers that read during the announcement still see the old value.
 */
#include "mavrel/monitor/editor/WidgetBuilder.h"

#include "tolvane/Log.h"

#include <algorithm>

namespace mavrel {

// ---- pointer states ----

void WidgetInteractionState::setHoverPoint(QPointF p)
{
    if (p == hoverPoint_)
        return;
    sendWillChange();
    hoverPoint_ = p;
}

void WidgetInteractionState::setHoveredWidget(std::optional<QUuid> id)
{
    if (id == hoveredWidget_)
        return;
    sendWillChange();
    hoveredWidget_ = id;
}

// Unlike the other setters this one has no equality check, so each call announces, even null over
// null; reset() therefore announces at least once.
void WidgetInteractionState::setDraggedWidget(WidgetPtr widget)
{
    sendWillChange();
    draggedWidget_ = std::move(widget);
}

void WidgetInteractionState::reset()
{
    setHoverPoint({});
    setHoveredWidget(std::nullopt);
    setDraggedWidget(nullptr);
}

void WidgetSelectionState::setWidget(WidgetPtr widget)
{
    // Widgets are compared by value: a different object with equal content counts as the same
    // selection, and the pointer already held stays.
    const bool equal = widget == widget_ || (widget && widget_ && *widget == *widget_);
    if (equal)
        return;
    sendWillChange();
    widget_ = std::move(widget);
}

// ---- builder ----

bool WidgetBuilder::Event::operator==(const Event& o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    // An add without a widget equals nothing, not even itself, so send cannot drop it as a repeat.
    case Type::add: return widget && o.widget && *widget == *o.widget && context == o.context && index == o.index;
    case Type::move: return id == o.id && sourceContext == o.sourceContext && sourceIndex == o.sourceIndex && context == o.context && index == o.index;
    case Type::remove: return id == o.id && context == o.context && index == o.index;
    }
    return false;
}

WidgetBuilder::WidgetBuilder(PanelPtr panel)
{
    eventTimer_.setSingleShot(true);
    // Each send restarts the interval, so only a pause lets an event through: sends at 0 ms and 30
    // ms lead to one apply at about 80 ms, with the second event.
    eventTimer_.setInterval(50);
    QObject::connect(&eventTimer_, &QTimer::timeout, [this] { applyPending(); });
    setPanel(std::move(panel));
}

// The sink captures this, so the subscription is given up before the members go.
WidgetBuilder::~WidgetBuilder() { panelObserver_ = tolvane::Cancellable(); }

void WidgetBuilder::setPanel(PanelPtr panel)
{
    sendWillChange();
    panel_ = std::move(panel);
    // Store announcements are passed on as the builder's own, so an observer of the builder also
    // hears of edits to the lists. Assigning the new subscription replaces the one to the previous
    // panel's store.
    panelObserver_ = panel_ ? panel_->widgetStore()->objectWillChange().sink([this](const tolvane::Unit&) { sendWillChange(); }) : tolvane::Cancellable();
}

void WidgetBuilder::setFrames(WidgetContext context, editor::FrameList frames)
{
    (context == WidgetContext::panel ? panelFrames_ : statusFrames_) = std::move(frames);
}

// The order is that of the list, so a position in the result is the index that move and remove
// events carry. Without a panel the result is empty.
std::vector<QUuid> WidgetBuilder::ids(WidgetContext context) const
{
    std::vector<QUuid> out;
    if (panel_)
        for (const auto& w : panel_->widgetStore()->widgets(context)->items())
            out.push_back(w->id());
    return out;
}

std::optional<std::tuple<QUuid, QRectF, WidgetContext>> WidgetBuilder::widgetFrame(QPointF p) const
{
    // The context is settled first and only that context's frames are searched; a point outside
    // both contexts hits nothing.
    const auto c = context(p);
    if (!c)
        return std::nullopt;
    const auto hit = editor::frameAt(frames(*c), p);
    if (!hit)
        return std::nullopt;
    return std::make_tuple(hit->first, hit->second, *c);
}

WidgetPtr WidgetBuilder::widget(QPointF p) const
{
    const auto f = widgetFrame(p);
    if (!f || !panel_)
        return nullptr;
    // Frames are handed in through setFrames and can name a widget the store has since lost, so
    // the id is looked up and a miss gives null.
    const auto& all = panel_->widgetStore()->allWidgets();
    const auto it = all.find(std::get<0>(*f));
    return it == all.end() ? nullptr : it->second;
}

int WidgetBuilder::insertionIndex(WidgetContext c, QPointF p) const { return editor::insertionIndex(c, frames(c), ids(c), p); }

bool WidgetBuilder::beginDrag(const WidgetPtr& widget)
{
    if (!widget || !panel_) {
        // Nothing to drag: the preview and states go back to rest.
        resetDrag();
        return false;
    }
    // Whether the store already holds the id decides the kind of drag: an unknown id is an add, a
    // known one a move.
    const bool held = panel_->widgetStore()->allWidgets().count(widget->id()) > 0;
    isAdding_ = !held;
    dragState_ = held ? DragState::moving : DragState::adding;
    lastLocation_.reset();
    // Without this, the first event of a new drag would be dropped by send if it equalled the last
    // one of the previous drag.
    lastSent_.reset();
    lastPreviewContext_ = widget->context();
    interaction_.setDraggedWidget(widget);
    return true;
}

WidgetBuilder::Operation WidgetBuilder::draggingUpdated(QPointF location)
{
    if (lastLocation_ && *lastLocation_ == location)
        return Operation::none;
    lastLocation_ = location;
    const auto c = context(location);
    const WidgetPtr w = interaction_.draggedWidget();
    if (!c) {
        // Off both contexts a new widget still reports a copy, while one the panel holds turns to
        // removing. The cursor is set only on that transition.
        if (dragState_ == DragState::adding)
            return Operation::copy;
        if (w && dragState_ != DragState::removing) {
            dragState_ = DragState::removing;
            setCursor(Cursor::disappearing);
        }
        return dragState_ == DragState::removing ? Operation::deleteOp : Operation::none;
    }
    const int index = insertionIndex(*c, location);
    if (!w) {
        logWarn(QStringLiteral("Dragging updated without dragged widget. This shouldn't happen."));
        return Operation::none;
    }
    const auto supported = w->supportedContext();
    if (std::find(supported.begin(), supported.end(), *c) != supported.end()) {
        // isAdding_ stays true until the queued add is applied. From then on the widget is in a
        // list, and further updates of the same drag take the move branch.
        if (isAdding_) {
            dragState_ = DragState::adding;
            send({Event::Type::add, w, w->id(), *c, 0, *c, index});
        } else {
            // The widget's own context tells which list to search; it follows the widget when
            // apply carries it to the other list.
            const auto list = ids(w->context());
            const auto it = std::find(list.begin(), list.end(), w->id());
            if (it == list.end()) {
                logWarn(QStringLiteral("Neither adding or moving widget %1, this shouldn't happen. Context %2")
                            .arg(widgetKind::rawValue(w->kind()), widgetContext::rawValue(w->context())));
                dragState_ = DragState::none;
            } else {
                dragState_ = DragState::moving;
                const int position = int(it - list.begin());
                // The index counts gaps with the widget still in its list. At position 1, index 1
                // in the same context means no change and sends nothing; index 1 in the other
                // context is a real move.
                if (index != position || *c != w->context())
                    send({Event::Type::move, nullptr, w->id(), w->context(), position, *c, index});
            }
        }
        // The widget's context changes when an event is applied, not when the pointer crosses
        // over, so the preview is redrawn on the first supported update after that.
        if (lastPreviewContext_ != w->context()) {
            lastPreviewContext_ = w->context();
            if (onPreviewRefresh)
                onPreviewRefresh(*c);
        }
    } else {
        // A context the widget does not support queues nothing new; an event sent earlier stays
        // pending.
        dragState_ = DragState::forbidden;
    }
    switch (dragState_) {
    case DragState::none: setCursor(Cursor::arrow); return Operation::none;
    case DragState::adding: setCursor(Cursor::dragCopy); return Operation::copy;
    case DragState::moving: setCursor(Cursor::arrow); return Operation::move;
    case DragState::removing: return Operation::none;
    case DragState::forbidden: setCursor(Cursor::forbidden); return Operation::none;
    }
    return Operation::none;
}

void WidgetBuilder::draggingEntered()
{
    dragIsInside_ = true;
    // Coming back inside takes back the removal, so a release here no longer deletes the widget.
    if (dragState_ == DragState::removing)
        dragState_ = DragState::moving;
}

void WidgetBuilder::draggingExited()
{
    // A refused drop reaches the canvas as a leave too: only a move made outside marks the widget for removal.
    dragIsInside_ = false;
    // Forgetting the point lets a return at exactly the same spot be evaluated again instead of
    // being answered as a repeat.
    lastLocation_.reset();
}

// runWidgetDrag wires this to the runner's moved callback. A forbidden state also turns into
// removing here once the pointer is outside.
void WidgetBuilder::draggingSourceMoved()
{
    // A new widget the working copy does not hold has nothing to remove: its preview goes back instead.
    if (!dragIsInside_ && !isAdding_ && dragState_ != DragState::adding && interaction_.draggedWidget() && dragState_ != DragState::removing) {
        dragState_ = DragState::removing;
        setCursor(Cursor::disappearing);
    }
}

void WidgetBuilder::endDrag(bool cancelled)
{
    // The removal must come before resetDrag, which clears the dragged widget it reads. A move
    // still queued for the deleted widget later finds no such id and is dropped.
    if (!dragIsInside_ && dragState_ == DragState::removing && !cancelled)
        deleteDraggedWidget();
    resetDrag();
}

// Leaves the pending event and its timer alone, so the last move before a release still lands
// after the drag has ended.
void WidgetBuilder::resetDrag()
{
    interaction_.reset();
    dragState_ = DragState::none;
    lastLocation_.reset();
    isAdding_ = false;
    setCursor(Cursor::arrow);
}

void WidgetBuilder::send(Event event)
{
    // The comparison is with the last event sent, not the pending one, so an event that was
    // already applied is not repeated while the pointer stays over the same slot.
    if (lastSent_ && *lastSent_ == event)
        return;
    lastSent_ = event;
    pending_ = std::move(event);
    eventTimer_.start();
}

void WidgetBuilder::applyPending()
{
    eventTimer_.stop();
    if (!pending_)
        return;
    // The event is copied out and cleared first, so a call that comes back here while observers
    // react to apply finds nothing to apply twice.
    const Event e = *pending_;
    pending_.reset();
    apply(e);
}

void WidgetBuilder::discardPending()
{
    eventTimer_.stop();
    pending_.reset();
}

namespace {
// Where the widget with this id stands now: its list and position.
std::optional<std::pair<WidgetContext, int>> locateBuilderWidget(const WidgetStore& store, const QUuid& id, WidgetContext preferred)
{
    // The preferred list goes first; the other covers a widget that changed lists after the event
    // was queued.
    for (WidgetContext c : {preferred, preferred == WidgetContext::panel ? WidgetContext::status : WidgetContext::panel}) {
        const auto items = store.widgets(c)->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->id() == id)
                return std::make_pair(c, int(i));
    }
    return std::nullopt;
}
} // namespace

void WidgetBuilder::apply(const Event& e)
{
    if (!panel_)
        return;
    const auto& store = *panel_->widgetStore();
    // The upper bound is the count itself, since inserting at the end is valid: index 7 in a list
    // of 3 becomes 3.
    auto clampIndex = [](int index, size_t count) { return std::clamp(index, 0, int(count)); };
    switch (e.type) {
    case Event::Type::add: {
        // Cleared even when the add is dropped below, so the next update looks for the widget in
        // its list.
        isAdding_ = false;
        // Added once only: a second add of the same widget (a late event) is dropped.
        if (!e.widget || store.allWidgets().count(e.widget->id()))
            return;
        auto list = store.widgets(e.context);
        // This is a copy; the list changes only with setItems, after the widget has taken on its
        // new context.
        auto items = list->items();
        items.insert(items.begin() + clampIndex(e.index, items.size()), e.widget);
        e.widget->apply(e.context);
        list->setItems(std::move(items));
        return;
    }
    case Event::Type::move: {
        // The indices were computed a moment ago: the widget is re-found by id, or the event dropped.
        const auto at = locateBuilderWidget(store, e.id, e.sourceContext);
        if (!at)
            return;
        auto source = store.widgets(at->first);
        auto sourceItems = source->items();
        const WidgetPtr w = sourceItems[size_t(at->second)];
        if (at->first == e.context) {
            int target = clampIndex(e.index, sourceItems.size());
            sourceItems.erase(sourceItems.begin() + at->second);
            // Erasing shifts the later items down by one. Moving A in A B C D from 0 to index 3
            // erases it, lowers the target to 2 and gives B C A D.
            if (target > at->second)
                --target;
            sourceItems.insert(sourceItems.begin() + target, w);
            source->setItems(std::move(sourceItems));
            return;
        }
        // The widget takes the new context before either list is touched, so a refusal leaves both
        // as they were.
        if (!w->apply(e.context))
            return;
        sourceItems.erase(sourceItems.begin() + at->second);
        source->setItems(std::move(sourceItems));
        auto target = store.widgets(e.context);
        auto targetItems = target->items();
        targetItems.insert(targetItems.begin() + clampIndex(e.index, targetItems.size()), w);
        target->setItems(std::move(targetItems));
        return;
    }
    case Event::Type::remove: {
        const auto at = locateBuilderWidget(store, e.id, e.context);
        if (!at)
            return;
        auto list = store.widgets(at->first);
        auto items = list->items();
        items.erase(items.begin() + at->second);
        list->setItems(std::move(items));
        // A removed widget must not stay selected; a selection of another widget is kept.
        if (selection_.widget() && selection_.widget()->id() == e.id)
            selection_.setWidget(nullptr);
        return;
    }
    }
}

void WidgetBuilder::deleteDraggedWidget()
{
    const WidgetPtr w = interaction_.draggedWidget();
    if (!w || !panel_)
        return;
    const auto list = ids(w->context());
    const auto it = std::find(list.begin(), list.end(), w->id());
    if (it == list.end())
        return;
    // Goes straight to apply, without the timer, so the widget is gone before endDrag resets the
    // state.
    apply({Event::Type::remove, nullptr, w->id(), w->context(), 0, w->context(), int(it - list.begin())});
}

void WidgetBuilder::selectWidget(QPointF p)
{
    const WidgetPtr w = widget(p);
    if (w) {
        // Selection is compared by id, so pressing the selected widget again announces nothing.
        if (!selection_.widget() || selection_.widget()->id() != w->id())
            selection_.setWidget(w);
    } else if (selection_.widget()) {
        selection_.setWidget(nullptr);
    }
}

void WidgetBuilder::hover(QPointF p)
{
    const auto f = widgetFrame(p);
    if (!f) {
        if (interaction_.hoveredWidget()) {
            interaction_.setHoveredWidget(std::nullopt);
            interaction_.setHoverPoint({});
        }
        return;
    }
    interaction_.setHoveredWidget(std::get<0>(*f));
    const QPointF h = editor::hoverPoint(std::get<1>(*f), p);
    // A point outside -1 to 1 on either axis is ignored: the hovered id is already updated, but
    // the previous hover point stays.
    if (h.x() >= -1 && h.x() <= 1 && h.y() >= -1 && h.y() <= 1)
        interaction_.setHoverPoint(h);
}

} // namespace mavrel
