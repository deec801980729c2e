#pragma once
// The collection view: a scroll area whose content widget holds item widgets at the frames the section layouts
// compute, keyed by cell identifier, with a reuse pool so that only what is visible has a widget. Its data source
// applies snapshots in the order they were made, one per turn of the GUI event loop.
#include "mavrel/ui/collection/Models.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include "mavrel/ui/views/PlainViews.h"

#include <QScrollArea>

#include <deque>
#include <set>
#include <unordered_map>

namespace mavrel::ui {

// The flattened content of one update: sections with their items (expanded outline rows included).
struct Snapshot {
    struct Entry {
        SectionPtr section;
        std::vector<CellModelPtr> items;
    };
    std::vector<Entry> sections;
    std::vector<std::vector<QString>> keys;   // unique per item: the identifier, suffixed when it repeats

    static Snapshot build(const std::vector<SectionPtr>& sections);
    int sectionCount() const { return static_cast<int>(sections.size()); }
    int itemCount() const;
    // Bounds-checked; nullptr past the end.
    const CollectionViewSection* section(int index) const;
    const CollectionViewCellModel* item(IndexPath path) const;
    CellModelPtr itemPtr(IndexPath path) const;
};

struct SnapshotDiff {
    std::vector<QString> inserted;
    std::vector<QString> removed;
    int kept = 0;
};
SnapshotDiff diffSnapshots(const Snapshot& from, const Snapshot& to);

// Frames of every section at a given width (pure).
struct CollectionGeometry {
    std::vector<SectionGeometry> sections;
    double height = 0;
    bool operator==(const CollectionGeometry&) const = default;
};
CollectionGeometry layoutSnapshot(const Snapshot& snapshot, QSizeF container);

class CollectionViewDataSource;
class CollectionView;

// Where a drop lands: on an item, or before it.
enum class DropOperation { on, before };

// Receives drag and drop of the collection view's items. Items cannot be dragged without one, and drops are refused.
class CollectionViewDragDelegate {
public:
    virtual ~CollectionViewDragDelegate() = default;
    virtual bool canDragItems(CollectionView& view, const std::set<IndexPath>& paths, const QMouseEvent& event) = 0;
    // The data an item carries when dragged; nullptr for none (the drag then does not start).
    virtual QMimeData* pasteboardWriter(CollectionView& view, IndexPath path) = 0;
    virtual bool acceptDrop(CollectionView&, const QMimeData&, IndexPath, DropOperation) { return false; }
    // May move the proposed place and operation; IgnoreAction refuses the drop there.
    virtual Qt::DropAction validateDrop(CollectionView&, const QMimeData&, IndexPath&, DropOperation&) { return Qt::IgnoreAction; }
    virtual void draggingSessionWillBegin(CollectionView&, QPoint, const std::set<IndexPath>&) {}
    virtual void draggingSessionEnded(CollectionView&, QPoint, Qt::DropAction) {}
};

// The place a drop at `point` of the content proposes (pure): on the item whose middle half holds the point, before
// it in its first quarter, after it (before the next one) in its last quarter; past the last item of the last
// section, before the end of that section. None for a collection without sections.
std::optional<std::pair<IndexPath, DropOperation>> dropTarget(const CollectionGeometry& geometry, QPointF point);

// The animation of an animated update: kept items move to their new frames, new ones fade in, removed ones fade out.
inline constexpr double updateAnimationDuration = 0.2;

class CollectionView : public AnimatingScrollView {
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    // The widget shown for an index path, or nullptr when none is shown there.
    QWidget* itemAt(IndexPath path) const;
    std::optional<IndexPath> indexPathAt(QPoint contentPoint) const;
    std::optional<IndexPath> indexPathOf(const QWidget* item) const;
    const CollectionGeometry& geometry() const { return geometry_; }
    int itemWidgetCount() const;   // item widgets in the content, visible or pooled
    int visibleItemCount() const { return static_cast<int>(shown_.size()); }

    // A view laid over the whole collection view; nullptr removes the current one.
    void setOverlayView(QWidget* view);
    QWidget* overlayView() const;

    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool m) { multiple_ = m; }
    const std::set<IndexPath>& selectionIndexPaths() const { return selection_; }
    void selectItem(IndexPath path);   // as a click would
    void deselectItems(const std::set<IndexPath>& paths, bool callHandlers);

    // Drags over the content: the action a drag at `point` gets once the delegate validated the place it proposes
    // (IgnoreAction refuses it), and a drop there (true when the delegate took it).
    Qt::DropAction dragUpdated(const QMimeData& data, QPointF point);
    bool performDrop(const QMimeData& data, QPointF point);

    // Recomputes every frame (after a resize or a new snapshot) and places what is visible.
    void invalidateLayout();
    // Room kept free below the content (a sheet over the bottom edge).
    int bottomInset() const { return viewportMargins().bottom(); }
    void setBottomInset(int inset) { setViewportMargins(0, 0, 0, std::max(0, inset)); }
    // Scrolls so that content y is at the top.
    void scrollToY(int y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CollectionViewDataSource;
    struct Shown {
        QWidget* widget = nullptr;
        IndexPath path;
    };
    void apply(std::shared_ptr<const Snapshot> snapshot, const SnapshotDiff& diff, bool animated);
    void fadeOut(const QString& key, QWidget* widget);
    bool dragEvent(QEvent* event);
    void updateVisible();
    QWidget* dequeue(const CollectionViewCellModel& model, const QString& key);
    void recycle(const QString& key, QWidget* widget);
    void placeSupplementaries(QRectF visible);
    void flushStaticCache();
    void reconfigureKept(const Snapshot& previous);

    QWidget* content_;
    QPointer<CollectionViewDataSource> dataSource_;
    std::shared_ptr<const Snapshot> snapshot_;
    CollectionGeometry geometry_;
    std::unordered_map<QString, Shown> shown_;
    std::unordered_map<QString, std::vector<QWidget*>> pool_;
    std::unordered_map<QString, QWidget*> staticCache_;
    std::unordered_map<QString, QWidget*> supplementaries_;
    std::vector<bool> sortedByTop_;
    std::set<IndexPath> selection_;
    std::optional<std::pair<QPoint, IndexPath>> pressed_;
    // The release that selected last and the widget it has reached: a release a child leaves unhandled goes on to
    // each parent, every one of them watched here, and must select once.
    struct SelectingRelease {
        QPointer<QWidget> reached;
        quint64 timestamp = 0;
        QPointF globalPosition;
    };
    std::optional<SelectingRelease> lastRelease_;
    bool animateNext_ = false;
    bool movesStarted_ = false; // a kept item was set moving since moves were last stopped
    bool supplementariesStale_ = true;
    bool selectable_ = true;
    bool multiple_ = false;
};

class CollectionViewDataSource : public QObject {
    Q_OBJECT
public:
    explicit CollectionViewDataSource(QObject* parent = nullptr);
    ~CollectionViewDataSource() override;

    void setup(CollectionView* view);
    bool isSetup() const { return view_ != nullptr; }
    CollectionView* collectionView() const { return view_; }

    // Queues an update; updates are applied one at a time in call order on the GUI thread. Stops the program
    // when the data source has not been set up.
    void updateSections(std::vector<SectionPtr> sections, bool animated = false, std::function<void()> completion = {});
    // Number of updates queued and not applied yet.
    int pendingUpdates() const { return static_cast<int>(pending_.size()); }
    // Applies every queued update now, in order (tests and benchmarks).
    void flushPending();

    std::shared_ptr<const Snapshot> currentSnapshot() const { return snapshot_; }
    const std::vector<SectionPtr>& sections() const { return sections_; }
    void setSections(std::vector<SectionPtr> s) { sections_ = std::move(s); }

    bool momentarySelection = true;
    bool reuseEnabled = true;
    bool flushStaticCache = false;
    // Off (the default), an item whose identifier is kept stays as it is. On, a kept item whose model changed is
    // configured again in place, on its own widget (a live page's cards follow each reading without being made
    // anew); one whose model is equal is left alone, so nothing of it is laid out or repainted.
    bool reconfiguresKeptItems = false;

    // Held weakly: the screen that gives it keeps it.
    void setDragDelegate(std::weak_ptr<CollectionViewDragDelegate> delegate) { dragDelegate_ = std::move(delegate); }
    std::shared_ptr<CollectionViewDragDelegate> dragDelegate() const { return dragDelegate_.lock(); }
    // Drag and drop, forwarded to the delegate; without one nothing can be dragged and every drop is refused.
    bool canDragItems(const std::set<IndexPath>& paths, const QMouseEvent& event);
    QMimeData* pasteboardWriter(IndexPath path);
    bool acceptDrop(const QMimeData& data, IndexPath path, DropOperation op);
    Qt::DropAction validateDrop(const QMimeData& data, IndexPath& proposed, DropOperation& op);
    void draggingSessionWillBegin(QPoint point, const std::set<IndexPath>& paths);
    void draggingSessionEnded(QPoint point, Qt::DropAction action);

    void expandItem(const std::shared_ptr<OutlineViewCellModel>& item, bool expanded, bool animated);
    void selectionChanged(const OutlineViewCellModel& item, bool selected);
    bool isMarkedSelected(const QString& identifier) const { return selectedOutline_.count(identifier) > 0; }

private:
    friend class CollectionView;
    struct Update {
        std::vector<SectionPtr> sections;
        bool animated = false;
        std::function<void()> completion;
    };
    void applyNext();

    QPointer<CollectionView> view_;
    std::deque<Update> pending_;
    std::shared_ptr<const Snapshot> snapshot_;
    std::vector<SectionPtr> sections_;
    std::set<QString> selectedOutline_;
    std::weak_ptr<CollectionViewDragDelegate> dragDelegate_;
};

} // namespace mavrel::ui
