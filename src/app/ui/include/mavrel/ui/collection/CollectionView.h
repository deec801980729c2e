#pragma once
// The collection view: a scroll area whose content widget holds item widgets at the frames the section layouts
// compute, keyed by cell identifier, with a reuse pool so that only what is visible has a widget. Its data source
// applies snapshots in the order they were made, one per turn of the GUI event loop.
#include "mavrel/ui/collection/Models.h"

#include <QPointer>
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
};
CollectionGeometry layoutSnapshot(const Snapshot& snapshot, QSizeF container);

class CollectionViewDataSource;

class CollectionView : public QScrollArea {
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
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool m) { multiple_ = m; }
    const std::set<IndexPath>& selectionIndexPaths() const { return selection_; }
    void selectItem(IndexPath path);   // as a click would
    void deselectItems(const std::set<IndexPath>& paths, bool callHandlers);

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
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CollectionViewDataSource;
    struct Shown {
        QWidget* widget = nullptr;
        IndexPath path;
    };
    void apply(std::shared_ptr<const Snapshot> snapshot, const SnapshotDiff& diff);
    void updateVisible();
    QWidget* dequeue(const CollectionViewCellModel& model, const QString& key);
    void recycle(const QString& key, QWidget* widget);
    void placeSupplementaries(QRectF visible);
    void flushStaticCache();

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
    bool scrollEnabled_ = true;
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
};

} // namespace mavrel::ui
