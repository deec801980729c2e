/*
 * Shows a sectioned snapshot in a scroll area while keeping widgets only for the items in view.
 * apply() takes a new snapshot, invalidateLayout() computes the frames, and updateVisible() takes
 * widgets for items that came into view and recycles those that left; scrolling alone needs just
 * the last step. Items are tracked by key in shown_, so they survive a change of index path.
 * Frames and keys are matched by position, so geometry_ must be laid out from the current
 * snapshot_ before anything is placed. Mouse and drag events reach the view through an event
 * filter on the content and its cells.
 */
#include "mavrel/ui/collection/CollectionView.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/support/Widgets.h"
#include "mavrel/ui/collection/SupplementaryViews.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace mavrel::ui {

// ----- CollectionView -----

CollectionView::CollectionView(QWidget* parent) : AnimatingScrollView(parent), content_(new QWidget)
{
    // The content's size is set by invalidateLayout(), so the scroll area must not resize it. Its
    // width follows the viewport, which leaves nothing to scroll sideways.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("collectionContent"));
    content_->installEventFilter(this);
    content_->setAcceptDrops(true);
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
}

CollectionView::~CollectionView() = default;

// Null both for a path outside the snapshot and for an item that is scrolled out of view, since
// only items in shown_ have a widget.
QWidget* CollectionView::itemAt(IndexPath path) const
{
    if (!snapshot_ || path.section < 0 || path.section >= static_cast<int>(snapshot_->keys.size()))
        return nullptr;
    const auto& keys = snapshot_->keys[static_cast<std::size_t>(path.section)];
    if (path.item < 0 || path.item >= static_cast<int>(keys.size()))
        return nullptr;
    auto it = shown_.find(keys[static_cast<std::size_t>(path.item)]);
    return it == shown_.end() ? nullptr : it->second.widget;
}

// Takes a point in content coordinates and uses the frames rather than the widgets, so it also
// finds items that are out of view.
std::optional<IndexPath> CollectionView::indexPathAt(QPoint p) const
{
    for (int s = 0; s < static_cast<int>(geometry_.sections.size()); ++s) {
        const auto& items = geometry_.sections[static_cast<std::size_t>(s)].items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (items[static_cast<std::size_t>(i)].contains(p))
                return IndexPath{s, i};
    }
    return std::nullopt;
}

// Matches the cell widget itself; a child inside a cell gives nullopt.
std::optional<IndexPath> CollectionView::indexPathOf(const QWidget* item) const
{
    for (const auto& [key, shown] : shown_)
        if (shown.widget == item)
            return shown.path;
    return std::nullopt;
}

// Counts the cells by the property set in dequeue(), so hidden ones waiting in the pool or the
// static cache are included.
int CollectionView::itemWidgetCount() const
{
    int n = 0;
    for (QObject* child : content_->children())
        if (child->property("mavrelCollectionItem").toBool())
            ++n;
    return n;
}

void CollectionView::setOverlayView(QWidget* view)
{
    mavrel::views::setOverlayView(this, view);
}

QWidget* CollectionView::overlayView() const
{
    return mavrel::views::overlayView(const_cast<CollectionView*>(this));
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    invalidateLayout();
}

void CollectionView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    updateVisible();
}

void CollectionView::scrollToY(int y)
{
    verticalScrollBar()->setValue(y);
    // Setting the value the bar already has causes no scroll event, so the items are brought up to
    // date here in any case.
    updateVisible();
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && dragEvent(event))
        return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inContent = widget && (widget == content_ || content_->isAncestorOf(widget));
    if (inContent && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = widget->mapTo(content_, me->position().toPoint());
        // Each press starts afresh, so neither a drag start nor a release from an earlier click
        // can carry over.
        pressed_.reset();
        lastRelease_.reset();
        if (me->button() == Qt::LeftButton)
            if (auto path = indexPathAt(p))
                pressed_ = std::pair{p, *path};
    }
    if (inContent && event->type() == QEvent::MouseMove && pressed_ && dataSource_) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = widget->mapTo(content_, me->position().toPoint());
        // With a start distance of 10, a move by (6, 5) counts as 11 and starts a drag, while (5,
        // 4) does not.
        if ((me->buttons() & Qt::LeftButton) && (p - pressed_->first).manhattanLength() >= QApplication::startDragDistance()) {
            const auto [start, path] = *pressed_;
            // Cleared before the data source is asked, so a refused drag isn't tried again on each
            // further move until the next press.
            pressed_.reset();
            const std::set<IndexPath> paths{path};
            if (dataSource_->canDragItems(paths, *me))
                if (QMimeData* data = dataSource_->pasteboardWriter(path)) {
                    // exec() below runs its own event loop, in which the view or the data source
                    // can be destroyed. The guarded pointers are tested before either is used
                    // again.
                    QPointer<CollectionView> self(this);
                    QPointer<CollectionViewDataSource> source(dataSource_);
                    source->draggingSessionWillBegin(start, paths);
                    auto* drag = new QDrag(content_);
                    drag->setMimeData(data);
                    if (QWidget* item = itemAt(path))
                        drag->setPixmap(item->grab());
                    QPointer<QDrag> running(drag);
                    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
                    if (running)
                        running->deleteLater();
                    if (self && source)
                        source->draggingSessionEnded(self->content_->mapFromGlobal(QCursor::pos()), action);
                    return true;
                }
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && selectable_) {
        auto* me = static_cast<QMouseEvent*>(event);
        QWidget* w = qobject_cast<QWidget*>(watched);
        if (w && (w == content_ || content_->isAncestorOf(w))) {
            // An ignored release travels from a child to its parents, and the filter sees it at
            // each of them. The same time and position on an ancestor of the last receiver mark it
            // as the same release: for a label in a cell, only the label's turn selects.
            const bool passedOn = lastRelease_ && lastRelease_->reached && w->isAncestorOf(lastRelease_->reached) &&
                                  lastRelease_->timestamp == me->timestamp() && lastRelease_->globalPosition == me->globalPosition();
            // Updated for a release that was passed on as well, so that the next parent up is
            // compared with its nearest child.
            lastRelease_ = SelectingRelease{w, me->timestamp(), me->globalPosition()};
            const QPoint p = w->mapTo(content_, me->position().toPoint());
            if (!passedOn)
                if (auto path = indexPathAt(p))
                    selectItem(*path);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// In single selection the other items are deselected first, with their handlers, and then this one
// is selected. Selecting an item that is already selected leaves the set as it is but calls its
// handler again.
void CollectionView::selectItem(IndexPath path)
{
    if (!snapshot_ || !dataSource_ || !selectable_)
        return;
    CellModelPtr model = snapshot_->itemPtr(path);
    if (!model || model->isSpacer || !model->itemIsSelectable)
        return;
    if (!multiple_) {
        std::set<IndexPath> others = selection_;
        others.erase(path);
        if (!others.empty())
            deselectItems(others, true);
    }
    selection_.insert(path);
    if (auto* item = dynamic_cast<SelectableViewItem*>(itemAt(path)))
        item->setSelected(true);
    if (model->selectionHandler)
        model->selectionHandler(*this, path);
    // The handler may have changed the data source, hence the second test. A momentary selection
    // is undone without calling the deselection handler.
    if (dataSource_ && dataSource_->momentarySelection)
        deselectItems({path}, false);
}

// Paths that aren't selected are skipped without a handler call. The argument must not be
// selection_ itself, because erasing from the set being iterated would break the loop; callers
// pass a copy.
void CollectionView::deselectItems(const std::set<IndexPath>& paths, bool callHandlers)
{
    for (const IndexPath& path : paths) {
        if (!selection_.erase(path))
            continue;
        if (auto* item = dynamic_cast<SelectableViewItem*>(itemAt(path)))
            item->setSelected(false);
        if (!callHandlers || !snapshot_)
            continue;
        if (CellModelPtr model = snapshot_->itemPtr(path); model && model->deselectionHandler)
            model->deselectionHandler(*this, path);
    }
}

void CollectionView::invalidateLayout()
{
    // Without a snapshot the content has no height, so there is nothing to scroll.
    if (!snapshot_) {
        content_->resize(viewport()->width(), 0);
        return;
    }
    CollectionGeometry next = layoutSnapshot(*snapshot_, QSizeF(viewport()->width(), viewport()->height()));
    // An update that moves nothing places only what came into view: no frame, size or header is touched.
    if (next == geometry_ && !supplementariesStale_ && content_->width() == viewport()->width()) {
        updateVisible();
        return;
    }
    supplementariesStale_ = false;
    geometry_ = std::move(next);
    // Marks the sections whose item tops never decrease, which lets updateVisible() search and
    // stop early. Tops of 0, 40, 20 clear the flag, while 0, 0, 40 keep it.
    sortedByTop_.assign(geometry_.sections.size(), true);
    for (std::size_t s = 0; s < geometry_.sections.size(); ++s) {
        const auto& items = geometry_.sections[s].items;
        for (std::size_t i = 1; i < items.size(); ++i)
            if (items[i].top() < items[i - 1].top()) {
                sortedByTop_[s] = false;
                break;
            }
    }
    // A height of 100.4 becomes 101, so the last row isn't cut off. The resize can move the scroll
    // bar and so call updateVisible() by way of scrollContentsBy(), which is why geometry_ and
    // sortedByTop_ have been replaced before.
    content_->resize(viewport()->width(), static_cast<int>(std::ceil(geometry_.height)));
    for (auto& [key, shown] : shown_)
        if (shown.widget && shown.path.section < static_cast<int>(geometry_.sections.size())) {
            const auto& items = geometry_.sections[static_cast<std::size_t>(shown.path.section)].items;
            if (shown.path.item < static_cast<int>(items.size()))
                shown.widget->setGeometry(items[static_cast<std::size_t>(shown.path.item)].toAlignedRect());
        }
    // Headers, footers and separators aren't moved to their new frames: they are deleted here, and
    // updateVisible() builds those in view again.
    for (auto& [key, w] : supplementaries_)
        delete w;
    supplementaries_.clear();
    updateVisible();
}

// Returns a cell for the model, from the pool of its reuse identifier or, with reuse switched off,
// from the cache under its own key. A widget that isn't new still shows its old content, frame and
// selection, so the caller must set all of these.
QWidget* CollectionView::dequeue(const CollectionViewCellModel& model, const QString& key)
{
    QWidget* w = nullptr;
    const bool reuse = !dataSource_ || dataSource_->reuseEnabled;
    if (!reuse) {
        auto it = staticCache_.find(key);
        if (it != staticCache_.end())
            return it->second;
    } else if (auto it = pool_.find(model.cellReuseIdentifier); it != pool_.end() && !it->second.empty()) {
        w = it->second.back();
        it->second.pop_back();
    }
    if (!w) {
        w = model.cellFactory ? model.cellFactory() : new QWidget;
        w->setParent(content_);
        w->setProperty("mavrelCollectionItem", true);
        w->setProperty("mavrelReuseIdentifier", model.cellReuseIdentifier);
        w->installEventFilter(this);
        // Only children that exist now get the filter, so the factory has to build those whose
        // mouse events should reach the view.
        for (QWidget* child : w->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    if (!reuse)
        staticCache_[key] = w;
    return w;
}

void CollectionView::recycle(const QString& key, QWidget* widget)
{
    // A pooled cell must not move on where a reuse later places it.
    if (movesStarted_)
        kit::stopPropertyAnimations(widget, "geometry");
    widget->hide();
    if (dataSource_ && !dataSource_->reuseEnabled && staticCache_.count(key))
        return;
    // Filed under the identifier the widget was created with, as the model that used it may no
    // longer be in the snapshot.
    pool_[widget->property("mavrelReuseIdentifier").toString()].push_back(widget);
}

// Entries in shown_ go before their widgets are deleted, so that none is left with a dangling
// pointer. The items then count as not shown, and the next updateVisible() creates them again.
void CollectionView::flushStaticCache()
{
    for (auto& [key, w] : staticCache_) {
        auto it = shown_.find(key);
        if (it != shown_.end() && it->second.widget == w)
            shown_.erase(it);
        delete w;
    }
    staticCache_.clear();
}

// The diff must describe the step from the present snapshot to the new one. Removed items leave
// shown_ first, then the snapshot is swapped and kept items get their new paths, and only then is
// the layout made. Animated moves come last, since they need both the old and the new frame.
void CollectionView::apply(std::shared_ptr<const Snapshot> snapshot, const SnapshotDiff& diff, bool animated)
{
    for (const QString& key : diff.removed) {
        auto it = shown_.find(key);
        if (it == shown_.end())
            continue;
        if (animated && it->second.widget->isVisible())
            fadeOut(key, it->second.widget);
        else
            recycle(key, it->second.widget);
        shown_.erase(it);
    }
    // Where the kept items are now, so that they can move from there.
    std::unordered_map<QString, QRect> before;
    if (animated)
        for (const auto& [key, shown] : shown_)
            if (shown.widget && shown.widget->isVisible())
                before[key] = shown.widget->geometry();
    // Index paths of the old snapshot could point to other items in the new one.
    selection_.clear();
    // Kept until the end of the call, because reconfigureKept() holds plain pointers to the old
    // models.
    const std::shared_ptr<const Snapshot> previous = std::move(snapshot_);
    snapshot_ = std::move(snapshot);
    // Kept items move to their new index paths without being configured again.
    for (int s = 0; s < snapshot_->sectionCount(); ++s) {
        const auto& keys = snapshot_->keys[static_cast<std::size_t>(s)];
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            if (auto it = shown_.find(keys[static_cast<std::size_t>(i)]); it != shown_.end())
                it->second.path = {s, i};
    }
    // When kept items aren't reconfigured, nothing compares the headers and footers either, so
    // they are all rebuilt.
    if (previous && dataSource_ && dataSource_->reconfiguresKeptItems)
        reconfigureKept(*previous);
    else
        supplementariesStale_ = true;
    // Without animation, moves still running from an animated update would end on stale frames. Only an
    // animated update starts moves, so after none there is nothing to stop (the dashboard applies every beat).
    if (!animated && movesStarted_) {
        for (const auto& [key, shown] : shown_)
            if (shown.widget)
                kit::stopPropertyAnimations(shown.widget, "geometry");
        movesStarted_ = false;
    }
    // Makes updateVisible() fade in the cells it adds during this layout. It is cleared right
    // afterwards, so cells that later scroll into view appear at once.
    animateNext_ = animated;
    invalidateLayout();
    animateNext_ = false;
    for (const auto& [key, from] : before) {
        auto it = shown_.find(key);
        if (it == shown_.end() || !it->second.widget)
            continue;
        QWidget* w = it->second.widget;
        const QRect to = w->geometry();
        if (to == from)
            continue;
        // The layout has already put the widget at its new frame. An item that went from y 0 to y
        // 40 is set back to 0 here and then moves to 40.
        w->setGeometry(from);
        kit::animateProperty(w, "geometry", to, {updateAnimationDuration});
        movesStarted_ = true;
    }
}

namespace {

// Two missing models are equal, a missing and a present one are not. Factories and configurators
// aren't compared, so a change in those alone goes unnoticed.
bool sameHeaderFooterModel(const HeaderFooterPtr& a, const HeaderFooterPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || (a->viewReuseIdentifier == b->viewReuseIdentifier && a->identifier == b->identifier && dataEqual(a->data, b->data));
}

} // namespace

// Brings the cells that stay on screen up to date with their new models and touches only those
// whose type or data changed. It expects snapshot_ to be the new snapshot already and the paths in
// shown_ to be updated.
void CollectionView::reconfigureKept(const Snapshot& previous)
{
    // The counts are compared first, so the loop below finds each section in both snapshots.
    bool sectionsChanged = previous.sectionCount() != snapshot_->sectionCount();
    for (int s = 0; !sectionsChanged && s < snapshot_->sectionCount(); ++s) {
        const CollectionViewSection* was = previous.section(s);
        const CollectionViewSection* now = snapshot_->section(s);
        sectionsChanged = was->identifier != now->identifier || !sameHeaderFooterModel(was->header, now->header) ||
                          !sameHeaderFooterModel(was->footer, now->footer);
    }
    // Keeps a rebuild that was already pending, even when this update changes no section.
    supplementariesStale_ = supplementariesStale_ || sectionsChanged;
    std::unordered_map<QString, const CollectionViewCellModel*> old;
    for (int s = 0; s < previous.sectionCount(); ++s) {
        const auto& keys = previous.keys[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < keys.size(); ++i)
            old.emplace(keys[i], previous.sections[static_cast<std::size_t>(s)].items[i].get());
    }
    for (int s = 0; s < snapshot_->sectionCount(); ++s) {
        const auto& keys = snapshot_->keys[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto shown = shown_.find(keys[i]);
            auto was = old.find(keys[i]);
            if (shown == shown_.end() || was == old.end() || !shown->second.widget)
                continue;
            const CollectionViewCellModel& model = *snapshot_->sections[static_cast<std::size_t>(s)].items[i];
            if (was->second == &model)
                continue;
            // When both types are set their values are compared; otherwise the two are the same
            // only if both are null.
            const bool sameType = was->second->cellType && model.cellType ? *was->second->cellType == *model.cellType
                                                                           : was->second->cellType == model.cellType;
            if (!sameType) {
                // Another kind of cell under the same identifier: its widget goes, and placing makes the right one.
                QWidget* w = shown->second.widget;
                shown_.erase(shown);
                // With the static cache the entry has to go as well, or dequeue() would hand out
                // the old kind of cell for this key again.
                if (auto cached = staticCache_.find(keys[i]); cached != staticCache_.end() && cached->second == w) {
                    staticCache_.erase(cached);
                    w->hide();
                    w->deleteLater();
                } else {
                    recycle(keys[i], w);
                }
                continue;
            }
            // Equal data means that the cell isn't configured again, so whatever the configurator
            // displays must take part in the comparison of data.
            if (dataEqual(was->second->data, model.data))
                continue;
            if (model.cellConfigurator)
                model.cellConfigurator(*this, *shown->second.widget, model);
        }
    }
}

Qt::DropAction CollectionView::dragUpdated(const QMimeData& data, QPointF point)
{
    auto target = dropTarget(geometry_, point);
    if (!target || !dataSource_)
        return Qt::IgnoreAction;
    return dataSource_->validateDrop(data, target->first, target->second);
}

// The data source is asked again at the drop itself and can still refuse it, whatever it answered
// during the drag.
bool CollectionView::performDrop(const QMimeData& data, QPointF point)
{
    auto target = dropTarget(geometry_, point);
    if (!target || !dataSource_ || dataSource_->validateDrop(data, target->first, target->second) == Qt::IgnoreAction)
        return false;
    return dataSource_->acceptDrop(data, target->first, target->second);
}

// Returns true for drag moves and drops even when they are refused, so the filter ends them here
// and the answer given by accept or ignore stands. Positions are in content coordinates, as only
// events of the content come here.
bool CollectionView::dragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const Qt::DropAction action = e->mimeData() ? dragUpdated(*e->mimeData(), e->position()) : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction) {
            e->ignore();
        } else {
            e->setDropAction(action);
            e->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData() && performDrop(*e->mimeData(), e->position()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    default: return false;
    }
}

void CollectionView::fadeOut(const QString& key, QWidget* widget)
{
    // Out of the pool until the fade ends, so that nothing reuses it mid-way.
    QPointer<CollectionView> self(this);
    QPointer<QWidget> w(widget);
    widget->raise();
    kit::animateOpacity(widget, 0, {updateAnimationDuration}, [self, w, key] {
        if (!self || !w)
            return;
        // The faded widget goes back to full opacity before it enters the pool, since a reuse
        // without animation doesn't set the opacity and would show an invisible cell.
        kit::setOpacity(w, 1);
        self->recycle(key, w);
    });
}

// Collects the keys in view, adds or places their widgets, and recycles the rest. Configurators
// and display handlers called from here must not apply another snapshot, because the loop holds
// references into the present one.
void CollectionView::updateVisible()
{
    if (!snapshot_)
        return;
    const int top = verticalScrollBar()->value();
    const QRectF visible(0, top, viewport()->width(), viewport()->height());
    std::unordered_set<QString> wanted;
    for (int s = 0; s < static_cast<int>(geometry_.sections.size()); ++s) {
        const SectionGeometry& sg = geometry_.sections[static_cast<std::size_t>(s)];
        if (sg.top > visible.bottom() || sg.top + sg.height < visible.top())
            continue;
        const auto& items = sg.items;
        std::size_t first = 0;
        if (sortedByTop_[static_cast<std::size_t>(s)]) {
            // Rows above the visible rectangle end before it; skip them by their tops.
            auto it = std::lower_bound(items.begin(), items.end(), visible.top() - 4000.0,
                                       [](const QRectF& r, double y) { return r.top() < y; });
            // The margin of 4000 keeps items that start above the visible top but reach into it.
            // With the top at 10000 the loop starts at the first item whose top is 6000 or more.
            first = static_cast<std::size_t>(it - items.begin());
        }
        for (std::size_t i = first; i < items.size(); ++i) {
            const QRectF& f = items[i];
            // Only in a sorted section does one item below the view prove that the following ones
            // are below it too.
            if (sortedByTop_[static_cast<std::size_t>(s)] && f.top() > visible.bottom())
                break;
            // QRectF never reports an intersection for an empty rectangle, so an item without
            // height counts as visible when its top left corner is in view.
            if (!f.intersects(visible) && !(f.height() == 0 && visible.contains(f.topLeft())))
                continue;
            const QString& key = snapshot_->keys[static_cast<std::size_t>(s)][i];
            wanted.insert(key);
            const IndexPath path{s, static_cast<int>(i)};
            auto it = shown_.find(key);
            if (it == shown_.end()) {
                const CellModelPtr& model = snapshot_->sections[static_cast<std::size_t>(s)].items[i];
                QWidget* w = dequeue(*model, key);
                // Registered before the configurator runs, so that the configurator can already
                // find the cell through itemAt() or indexPathOf().
                shown_[key] = {w, path};
                if (model->cellConfigurator)
                    model->cellConfigurator(*this, *w, *model);
                // Set to false as well as true, because a reused cell may still carry the
                // selection of its last item.
                if (auto* item = dynamic_cast<SelectableViewItem*>(w))
                    item->setSelected(selection_.count(path) > 0 || (dataSource_ && dataSource_->isMarkedSelected(model->identifier)));
                if (auto* outline = dynamic_cast<const OutlineViewCellModel*>(model.get())) {
                    if (auto* ind = dynamic_cast<IndentableViewItem*>(w))
                        ind->setIndentationLevel(outline->depth());
                    if (auto* exp = dynamic_cast<ExpandableOutlineItem*>(w))
                        exp->setHasChildren(!outline->children.empty());
                }
                w->setGeometry(f.toAlignedRect());
                if (model->willDisplayHandler)
                    model->willDisplayHandler(*this, *w, path);
                w->show();
                if (animateNext_) {
                    kit::setOpacity(w, 0);
                    kit::animateOpacity(w, 1, {updateAnimationDuration});
                }
            } else {
                it->second.widget->setGeometry(f.toAlignedRect());
                it->second.widget->show();
            }
        }
    }
    // Runs after the placing loop, so a cell recycled here serves a later pass and not the items
    // added just now.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        recycle(it->first, it->second.widget);
        it = shown_.erase(it);
    }
    placeSupplementaries(visible);
}

// Creates each view the first time its frame comes into sight and then keeps it, even when
// scrolled away, until the next full layout deletes it. The key joins section and kind, as in
// "recent/header" for a section with the identifier "recent".
void CollectionView::placeSupplementaries(QRectF visible)
{
    for (int s = 0; s < static_cast<int>(geometry_.sections.size()); ++s) {
        const auto* section = snapshot_->section(s);
        for (const SupplementaryFrame& sf : geometry_.sections[static_cast<std::size_t>(s)].supplementaries) {
            const QString key = section->identifier + QLatin1Char('/') + sf.elementKind;
            if (supplementaries_.count(key) || !sf.frame.intersects(visible))
                continue;
            const auto kind = kindFromName(sf.elementKind);
            if (!kind)
                continue;
            // Cells are placed from the items of a section, so a supplementary frame of that kind
            // is treated as a fatal error.
            if (*kind == ReusableViewKind::cell)
                collectionFatal("Tried to instantiate invalid supplementary view");
            QWidget* view = nullptr;
            if (*kind == ReusableViewKind::separator) {
                view = makeSeparatorView();
            } else {
                // A separator needs no model, but a header or footer without a model or a factory
                // is left out, and its frame stays empty.
                const HeaderFooterPtr& model = *kind == ReusableViewKind::header ? section->header : section->footer;
                if (!model || !model->viewFactory)
                    continue;
                view = model->viewFactory();
                if (model->configurator)
                    model->configurator(*view, s);
            }
            view->setParent(content_);
            view->setGeometry(sf.frame.toAlignedRect());
            view->show();
            supplementaries_[key] = view;
        }
    }
}

} // namespace mavrel::ui
