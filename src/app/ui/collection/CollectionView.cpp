/*
 * Turns lists of sections into a scrolling view that holds widgets just for the items in sight. A
 * data source queues section lists, flattens each into an immutable snapshot with one unique key
 * per item, and hands the view that snapshot with a diff against the previous one. The view
 * computes frames for the current viewport size, then matches its shown widgets to the visible
 * rectangle, taking widgets from a reuse pool or a per-key cache. Scrolling repeats just the last
 * step, while a resize or a new snapshot repeats the layout too. Selection is held as index paths
 * and so lasts no longer than the snapshot it belongs to.
 */
#include "mavrel/ui/collection/CollectionView.h"

#include "mavrel/support/Widgets.h"
#include "mavrel/ui/collection/SupplementaryViews.h"

#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace mavrel::ui {

// ----- Snapshot -----

namespace {

// Appends the node and then its visible descendants in depth-first order, so each child follows
// its parent in the flat list. Children of a collapsed node are left out entirely, which is how
// collapsing removes rows. The node and its children must be non-null.
void appendOutline(const std::shared_ptr<OutlineViewCellModel>& m, std::vector<CellModelPtr>& out, int depth)
{
    out.push_back(m);
    // The depth limit ends the recursion even if a node is reachable from itself. A node one past
    // the limit is still added, but its children are not.
    if (!m->isExpanded || depth > 1000)
        return;
    for (const auto& child : m->children)
        appendOutline(child, out, depth + 1);
}

} // namespace

// Keeps sections and keys parallel: keys[s][i] names sections[s].items[i], and the view relies on
// that when it looks up widgets. Null sections and null items are dropped, so snapshot indexes can
// be smaller than the positions in the input.
Snapshot Snapshot::build(const std::vector<SectionPtr>& sections)
{
    Snapshot s;
    s.sections.reserve(sections.size());
    s.keys.reserve(sections.size());
    std::unordered_map<QString, int> seen;
    for (const SectionPtr& section : sections) {
        if (!section)
            continue;
        Entry e{section, {}};
        e.items.reserve(section->items.size());
        for (const CellModelPtr& item : section->items) {
            if (!item)
                continue;
            if (auto outline = std::dynamic_pointer_cast<OutlineViewCellModel>(item))
                appendOutline(outline, e.items, 0);
            else
                e.items.push_back(item);
        }
        std::vector<QString> keys;
        keys.reserve(e.items.size());
        for (const CellModelPtr& item : e.items) {
            // The counter runs across all sections, so keys are unique in the whole snapshot.
            // Three items with identifier "a" get "a", then "a" with the separator and 1, then "a"
            // with the separator and 2. Which duplicate gets which key depends on their order.
            const int n = seen[item->identifier]++;
            keys.push_back(n == 0 ? item->identifier : item->identifier + QStringLiteral("\x1f") + QString::number(n));
        }
        s.sections.push_back(std::move(e));
        s.keys.push_back(std::move(keys));
    }
    return s;
}

int Snapshot::itemCount() const
{
    int n = 0;
    for (const Entry& e : sections)
        n += static_cast<int>(e.items.size());
    return n;
}

const CollectionViewSection* Snapshot::section(int index) const
{
    if (index < 0 || index >= sectionCount())
        return nullptr;
    return sections[static_cast<std::size_t>(index)].section.get();
}

// The raw pointer outlives the temporary shared pointer because the snapshot itself keeps a
// reference to the model. It is valid as long as the snapshot is.
const CollectionViewCellModel* Snapshot::item(IndexPath path) const
{
    return itemPtr(path).get();
}

CellModelPtr Snapshot::itemPtr(IndexPath path) const
{
    if (path.section < 0 || path.section >= sectionCount())
        return nullptr;
    const auto& items = sections[static_cast<std::size_t>(path.section)].items;
    if (path.item < 0 || path.item >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<std::size_t>(path.item)];
}

// Compares keys as sets, so position plays no part and an item that only moved counts as kept.
// Going from [a, b] to [b, c] gives one kept, c inserted and a removed. Insertions are listed in
// the new order and removals in the old one.
SnapshotDiff diffSnapshots(const Snapshot& from, const Snapshot& to)
{
    SnapshotDiff d;
    std::unordered_set<QString> old;
    for (const auto& keys : from.keys)
        old.insert(keys.begin(), keys.end());
    std::unordered_set<QString> now;
    for (const auto& keys : to.keys)
        for (const QString& k : keys) {
            now.insert(k);
            if (old.count(k))
                ++d.kept;
            else
                d.inserted.push_back(k);
        }
    for (const auto& keys : from.keys)
        for (const QString& k : keys)
            if (!now.count(k))
                d.removed.push_back(k);
    return d;
}

// Stacks the sections from top to bottom: each is laid out starting at the y where the one before
// it ended, so frames of all sections share one coordinate system. The result has one entry per
// snapshot section, at the same index.
CollectionGeometry layoutSnapshot(const Snapshot& snapshot, QSizeF container)
{
    CollectionGeometry g;
    g.sections.reserve(snapshot.sections.size());
    const LayoutEnvironment env{container, container};
    double y = 0;
    for (int i = 0; i < snapshot.sectionCount(); ++i) {
        const auto& entry = snapshot.sections[static_cast<std::size_t>(i)];
        const LayoutSection section = entry.section->sectionLayout ? entry.section->sectionLayout->layout(env, i, snapshot) : LayoutSection::empty();
        SectionGeometry geo = layoutSection(section, static_cast<int>(entry.items.size()), container, y);
        y += geo.height;
        g.sections.push_back(std::move(geo));
    }
    g.height = y;
    return g;
}

// ----- CollectionView -----

CollectionView::CollectionView(QWidget* parent) : QScrollArea(parent), content_(new QWidget)
{
    // The scroll area must not size the content widget, because invalidateLayout() sets its size
    // from the computed layout height.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("collectionContent"));
    content_->installEventFilter(this);
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
}

CollectionView::~CollectionView() = default;

// Returns null for a valid path whose item is scrolled out of sight, since only shown items have
// an entry in shown_.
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

// Searches the computed frames, not the widgets, so it also finds items that have no widget now.
// QRectF::contains counts the edges, so a point on an edge shared by two items goes to the earlier
// one.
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

std::optional<IndexPath> CollectionView::indexPathOf(const QWidget* item) const
{
    for (const auto& [key, shown] : shown_)
        if (shown.widget == item)
            return shown.path;
    return std::nullopt;
}

// Counts hidden widgets waiting for reuse as well as the shown ones, because both stay children of
// the content widget.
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

// An ignored wheel event travels on to the parent widget, so an enclosing scroll area can still
// scroll when this one may not.
void CollectionView::wheelEvent(QWheelEvent* event)
{
    if (!scrollEnabled_) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

// A changed scroll bar value already refreshes the items through scrollContentsBy(). The explicit
// call covers the case where the value, after clamping to the range, stays the same.
void CollectionView::scrollToY(int y)
{
    verticalScrollBar()->setValue(y);
    updateVisible();
}

// Receives events of the content widget, of the cells and of their children, since dequeue()
// installs the filter on each. The position is mapped to content coordinates, where the item
// frames live.
bool CollectionView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && selectable_) {
        auto* me = static_cast<QMouseEvent*>(event);
        QWidget* w = qobject_cast<QWidget*>(watched);
        if (w && (w == content_ || content_->isAncestorOf(w))) {
            const QPoint p = w->mapTo(content_, me->position().toPoint());
            if (auto path = indexPathAt(p))
                selectItem(*path);
        }
    }
    // QScrollArea watches its own widget through this same filter to update the scroll ranges when
    // the content is resized, so events have to be passed on.
    return QScrollArea::eventFilter(watched, event);
}

// Selects in a fixed order: the others are deselected with their handlers, then the path is
// recorded and the widget marked, and the item's own handler runs last. That handler therefore
// already sees the final selection. With momentary selection the path is dropped again afterwards,
// without a deselection handler.
void CollectionView::selectItem(IndexPath path)
{
    if (!snapshot_ || !dataSource_ || !selectable_)
        return;
    // The local shared pointer keeps the model alive while its handler runs, even if the handler
    // replaces the snapshot.
    CellModelPtr model = snapshot_->itemPtr(path);
    if (!model || model->isSpacer || !model->itemIsSelectable)
        return;
    if (!multiple_) {
        // The copy is needed because deselectItems() erases from selection_ while it walks the set
        // it was given. Removing the path itself means that selecting an item twice does not
        // deselect it in between.
        std::set<IndexPath> others = selection_;
        others.erase(path);
        if (!others.empty())
            deselectItems(others, true);
    }
    selection_.insert(path);
    if (QWidget* w = itemAt(path))
        w->setProperty("selected", true);
    if (model->selectionHandler)
        model->selectionHandler(*this, path);
    if (dataSource_ && dataSource_->momentarySelection)
        deselectItems({path}, false);
}

void CollectionView::deselectItems(const std::set<IndexPath>& paths, bool callHandlers)
{
    for (const IndexPath& path : paths) {
        if (!selection_.erase(path))
            continue;
        if (QWidget* w = itemAt(path))
            w->setProperty("selected", false);
        if (!callHandlers || !snapshot_)
            continue;
        if (CellModelPtr model = snapshot_->itemPtr(path); model && model->deselectionHandler)
            model->deselectionHandler(*this, path);
    }
}

// Recomputes all frames for the current viewport, moves the shown widgets and refreshes the
// visible set. Without a snapshot the content just collapses to zero height.
void CollectionView::invalidateLayout()
{
    if (!snapshot_) {
        content_->resize(viewport()->width(), 0);
        return;
    }
    geometry_ = layoutSnapshot(*snapshot_, QSizeF(viewport()->width(), viewport()->height()));
    // Records for each section whether item tops never decrease, which permits the binary search
    // and early exit in updateVisible(). Tops 0, 50, 50, 100 count as sorted; 0, 120, 40 do not.
    sortedByTop_.assign(geometry_.sections.size(), true);
    for (std::size_t s = 0; s < geometry_.sections.size(); ++s) {
        const auto& items = geometry_.sections[s].items;
        for (std::size_t i = 1; i < items.size(); ++i)
            if (items[i].top() < items[i - 1].top()) {
                sortedByTop_[s] = false;
                break;
            }
    }
    // Resizing can change the scroll position and so call updateVisible() at once, which is why
    // the geometry and the sort flags are filled in first. Rounding up keeps a fractional last row
    // reachable: a height of 100.2 becomes 101.
    content_->resize(viewport()->width(), static_cast<int>(std::ceil(geometry_.height)));
    for (auto& [key, shown] : shown_)
        if (shown.widget && shown.path.section < static_cast<int>(geometry_.sections.size())) {
            const auto& items = geometry_.sections[static_cast<std::size_t>(shown.path.section)].items;
            if (shown.path.item < static_cast<int>(items.size()))
                shown.widget->setGeometry(items[static_cast<std::size_t>(shown.path.item)].toAlignedRect());
        }
    // Headers, footers and separators are not moved but deleted, and placeSupplementaries() makes
    // them again at their new frames.
    for (auto& [key, w] : supplementaries_)
        delete w;
    supplementaries_.clear();
    updateVisible();
}

// Finds a widget in one of two ways. With reuse on, it takes the one last returned to the pool for
// the model's reuse identifier; with reuse off, each key owns one widget that stays in
// staticCache_. A new widget is made only if that fails, and the caller does the configuring.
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
        // The identifier is stored on the widget because recycle() gets no model and needs it to
        // choose the pool.
        w->setProperty("mavrelReuseIdentifier", model.cellReuseIdentifier);
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    if (!reuse)
        staticCache_[key] = w;
    return w;
}

// Hides the widget rather than deleting it. A cached one stays under its key; otherwise it joins
// the pool. The caller must also drop its entry in shown_, or the widget could be handed out
// twice.
void CollectionView::recycle(const QString& key, QWidget* widget)
{
    widget->hide();
    if (dataSource_ && !dataSource_->reuseEnabled && staticCache_.count(key))
        return;
    pool_[widget->property("mavrelReuseIdentifier").toString()].push_back(widget);
}

// Entries in shown_ that point to a cached widget go first, so no deleted widget is left there.
// Those items get new widgets at the next updateVisible().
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

// Recycles the widgets of removed items, then renumbers the ones that stay. Inserted items need no
// work here, because updateVisible() creates a widget when an item comes into sight.
void CollectionView::apply(std::shared_ptr<const Snapshot> snapshot, const SnapshotDiff& diff)
{
    for (const QString& key : diff.removed) {
        auto it = shown_.find(key);
        if (it == shown_.end())
            continue;
        recycle(key, it->second.widget);
        shown_.erase(it);
    }
    // The stored index paths refer to the old snapshot and may name other items in the new one. No
    // deselection handlers run for this.
    selection_.clear();
    snapshot_ = std::move(snapshot);
    // Kept items move to their new index paths without being configured again.
    for (int s = 0; s < snapshot_->sectionCount(); ++s) {
        const auto& keys = snapshot_->keys[static_cast<std::size_t>(s)];
        for (int i = 0; i < static_cast<int>(keys.size()); ++i)
            if (auto it = shown_.find(keys[static_cast<std::size_t>(i)]); it != shown_.end())
                it->second.path = {s, i};
    }
    invalidateLayout();
}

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
        // The margin of 4000 lets tall rows that start above the rectangle still be tested. With
        // the visible top at 5000 the scan starts at the first row whose top is at least 1000, so
        // a row from 1500 to 5200 is found.
        if (sortedByTop_[static_cast<std::size_t>(s)]) {
            // Rows above the visible rectangle end before it; skip them by their tops.
            auto it = std::lower_bound(items.begin(), items.end(), visible.top() - 4000.0,
                                       [](const QRectF& r, double y) { return r.top() < y; });
            first = static_cast<std::size_t>(it - items.begin());
        }
        for (std::size_t i = first; i < items.size(); ++i) {
            const QRectF& f = items[i];
            if (sortedByTop_[static_cast<std::size_t>(s)] && f.top() > visible.bottom())
                break;
            // QRectF::intersects is false for a rectangle without height, so items of zero height
            // are matched by their top left corner instead.
            if (!f.intersects(visible) && !(f.height() == 0 && visible.contains(f.topLeft())))
                continue;
            const QString& key = snapshot_->keys[static_cast<std::size_t>(s)][i];
            wanted.insert(key);
            const IndexPath path{s, static_cast<int>(i)};
            auto it = shown_.find(key);
            if (it == shown_.end()) {
                const CellModelPtr& model = snapshot_->sections[static_cast<std::size_t>(s)].items[i];
                QWidget* w = dequeue(*model, key);
                // The entry is made before the configurator and display handler run, so itemAt()
                // and indexPathOf() already find the widget when called from them.
                shown_[key] = {w, path};
                if (model->cellConfigurator)
                    model->cellConfigurator(*this, *w, *model);
                if (dataSource_ && dataSource_->isMarkedSelected(model->identifier))
                    w->setProperty("selected", true);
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
            } else {
                it->second.widget->setGeometry(f.toAlignedRect());
                it->second.widget->show();
            }
        }
    }
    // Recycling comes after the loop above, so a widget that leaves the view in this pass can
    // serve a new item only in a later one.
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

// Creates a supplementary view the first time its frame comes into sight and then keeps it, even
// when scrolled away, until invalidateLayout() deletes it. The key joins section identifier and
// kind, so there is one view for each such pair.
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
            if (*kind == ReusableViewKind::cell)
                collectionFatal("Tried to instantiate invalid supplementary view");
            QWidget* view = nullptr;
            if (*kind == ReusableViewKind::separator) {
                view = makeSeparatorView();
            } else {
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

// ----- Data source -----

CollectionViewDataSource::CollectionViewDataSource(QObject* parent) : QObject(parent) {}

CollectionViewDataSource::~CollectionViewDataSource() = default;

void CollectionViewDataSource::setup(CollectionView* view)
{
    view_ = view;
    view->dataSource_ = this;
}

// Needs setup() to have been called, and returns before the view changes. The completion runs only
// once this update has been applied.
void CollectionViewDataSource::updateSections(std::vector<SectionPtr> sections, bool animated, std::function<void()> completion)
{
    if (!view_)
        collectionFatal("DataSource has not been set up");
    pending_.push_back({std::move(sections), animated, std::move(completion)});
    // One queued call per update: the updates reach the view in call order, one per turn of the event loop, and a
    // data source that is gone by then applies nothing and calls no completion.
    QMetaObject::invokeMethod(this, &CollectionViewDataSource::applyNext, Qt::QueuedConnection);
}

// Applies the queued updates now, including those that a completion adds meanwhile. The event loop
// calls already posted then find an empty queue and do nothing.
void CollectionViewDataSource::flushPending()
{
    while (!pending_.empty())
        applyNext();
}

void CollectionViewDataSource::applyNext()
{
    if (pending_.empty())
        return;
    Update u = std::move(pending_.front());
    pending_.pop_front();
    // The snapshot is built here and not when the update was queued, so changes made to the models
    // in between, such as isExpanded, are included.
    auto next = std::make_shared<const Snapshot>(Snapshot::build(u.sections));
    // A one-time request: cached widgets are thrown away before the new snapshot is applied, so
    // that its layout pass creates fresh ones.
    if (flushStaticCache && view_) {
        view_->flushStaticCache();
        flushStaticCache = false;
    }
    const Snapshot empty;
    const SnapshotDiff diff = diffSnapshots(snapshot_ ? *snapshot_ : empty, *next);
    snapshot_ = next;
    if (view_)
        view_->apply(next, diff);
    sections_ = std::move(u.sections);
    if (u.completion)
        u.completion();
}

// Changes the flag and submits the same sections again. The new snapshot then has the child rows
// added or left out, and the diff limits the change to those rows.
void CollectionViewDataSource::expandItem(const std::shared_ptr<OutlineViewCellModel>& item, bool expanded, bool animated)
{
    item->isExpanded = expanded;
    updateSections(sections_, animated);
}

// Remembers the selection by identifier, so it does not depend on index paths that change with
// each snapshot.
void CollectionViewDataSource::selectionChanged(const OutlineViewCellModel& item, bool selected)
{
    if (selected)
        selectedOutline_.insert(item.identifier);
    else
        selectedOutline_.erase(item.identifier);
}

} // namespace mavrel::ui
