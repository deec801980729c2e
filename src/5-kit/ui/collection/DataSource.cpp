#include "mavrel/ui/collection/CollectionView.h"

namespace mavrel::ui {

// ----- Data source -----

CollectionViewDataSource::CollectionViewDataSource(QObject* parent) : QObject(parent) {}

CollectionViewDataSource::~CollectionViewDataSource() = default;

void CollectionViewDataSource::setup(CollectionView* view)
{
    view_ = view;
    view->dataSource_ = this;
}

void CollectionViewDataSource::updateSections(std::vector<SectionPtr> sections, bool animated, std::function<void()> completion)
{
    if (!view_)
        collectionFatal("DataSource has not been set up");
    pending_.push_back({std::move(sections), animated, std::move(completion)});
    // One queued call per update: the updates reach the view in call order, one per turn of the event loop, and a
    // data source that is gone by then applies nothing and calls no completion.
    QMetaObject::invokeMethod(this, &CollectionViewDataSource::applyNext, Qt::QueuedConnection);
}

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
    auto next = std::make_shared<const Snapshot>(Snapshot::build(u.sections));
    if (flushStaticCache && view_) {
        view_->flushStaticCache();
        flushStaticCache = false;
    }
    const Snapshot empty;
    const SnapshotDiff diff = diffSnapshots(snapshot_ ? *snapshot_ : empty, *next);
    snapshot_ = next;
    if (view_)
        view_->apply(next, diff, u.animated);
    sections_ = std::move(u.sections);
    if (u.completion)
        u.completion();
}

bool CollectionViewDataSource::canDragItems(const std::set<IndexPath>& paths, const QMouseEvent& event)
{
    auto d = dragDelegate();
    return d && view_ ? d->canDragItems(*view_, paths, event) : false;
}

QMimeData* CollectionViewDataSource::pasteboardWriter(IndexPath path)
{
    auto d = dragDelegate();
    return d && view_ ? d->pasteboardWriter(*view_, path) : nullptr;
}

bool CollectionViewDataSource::acceptDrop(const QMimeData& data, IndexPath path, DropOperation op)
{
    auto d = dragDelegate();
    return d && view_ ? d->acceptDrop(*view_, data, path, op) : false;
}

Qt::DropAction CollectionViewDataSource::validateDrop(const QMimeData& data, IndexPath& proposed, DropOperation& op)
{
    auto d = dragDelegate();
    return d && view_ ? d->validateDrop(*view_, data, proposed, op) : Qt::IgnoreAction;
}

void CollectionViewDataSource::draggingSessionWillBegin(QPoint point, const std::set<IndexPath>& paths)
{
    if (auto d = dragDelegate(); d && view_)
        d->draggingSessionWillBegin(*view_, point, paths);
}

void CollectionViewDataSource::draggingSessionEnded(QPoint point, Qt::DropAction action)
{
    if (auto d = dragDelegate(); d && view_)
        d->draggingSessionEnded(*view_, point, action);
}

void CollectionViewDataSource::expandItem(const std::shared_ptr<OutlineViewCellModel>& item, bool expanded, bool animated)
{
    item->isExpanded = expanded;
    updateSections(sections_, animated);
}

void CollectionViewDataSource::selectionChanged(const OutlineViewCellModel& item, bool selected)
{
    if (selected)
        selectedOutline_.insert(item.identifier);
    else
        selectedOutline_.erase(item.identifier);
}

} // namespace mavrel::ui
