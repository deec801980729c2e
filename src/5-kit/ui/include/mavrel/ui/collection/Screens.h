#pragma once
// The state coordinator of a collection screen (loading, normal, empty, failed) and the entity screen that shows
// what a page's provider describes.
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/presentation/Presentation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

namespace mavrel::ui {

class CollectionDataSourceCoordinator {
public:
    struct State {
        enum class Kind { failed, loading, normal, empty };
        Kind kind = Kind::loading;
        std::exception_ptr error;   // failed only
        static State failed(std::exception_ptr e) { return {Kind::failed, std::move(e)}; }
        static State loading() { return {Kind::loading, {}}; }
        static State normal() { return {Kind::normal, {}}; }
        static State empty() { return {Kind::empty, {}}; }
        // Same case; two failed states are equal whatever their errors.
        bool operator==(const State& o) const { return kind == o.kind; }
    };
    struct Callbacks {
        std::function<void(const State&)> stateDidChange;
        std::function<QWidget*()> emptyView;
        std::function<QWidget*(std::exception_ptr)> failedView;
    };

    CollectionDataSourceCoordinator(CollectionView* collectionView, State state);

    Callbacks callbacks;
    const State& state() const { return state_; }
    void setState(State state, bool animated = false);
    CollectionViewDataSource& dataSource() { return dataSource_; }

private:
    void updateViewsForCurrentState();
    State state_;
    CollectionViewDataSource dataSource_;
    QPointer<CollectionView> collectionView_;
};

class CollectionEntitiesScreen;

// A page's logic: its sections, its empty view and its life-cycle hooks. The screen holds it; it calls the
// screen back (held weakly) whenever its sections change.
class CollectionEntitiesProvider {
public:
    enum class NavigationBarStyle { none, staticBar, dynamicBar, collapsingHeader };
    enum class SelectionStyle { momentary, single, multiple, none };

    virtual ~CollectionEntitiesProvider() = default;

    QPointer<CollectionEntitiesScreen> collectionViewController;
    std::optional<QString> title;
    std::optional<QString> analyticsId;
    std::optional<QString> identifier;
    NavigationBarStyle navigationBarStyle = NavigationBarStyle::none;
    SelectionStyle selectionStyle = SelectionStyle::momentary;
    double topInset = 0;
    std::function<void(const QString& entityId)> didSelectEntity;

    virtual void refreshData() {}
    virtual void cancelLoading() {}
    virtual QWidget* emptyView() { return new QWidget; }
    virtual std::optional<std::vector<SectionPtr>> collectionViewSections() { return std::nullopt; }
    virtual void didSelect(const QString& entityId)
    {
        if (didSelectEntity)
            didSelectEntity(entityId);
    }
    // Tells the screen that the sections changed.
    void reload(bool animate);

    bool operator==(const CollectionEntitiesProvider& o) const { return identifier == o.identifier; }
};

class CollectionEntitiesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CollectionEntitiesScreen(QWidget* parent = nullptr);
    ~CollectionEntitiesScreen() override;

    void setEntitiesProvider(std::shared_ptr<CollectionEntitiesProvider> provider);
    CollectionEntitiesProvider* entitiesProvider() const { return provider_.get(); }
    CollectionView* collectionView() const { return collectionView_; }
    CollectionViewDataSource& dataSource() { return dataSource_; }
    SheetContainer* sheetViewController();
    QWidget* overlayView() const;

    void updateViewsForCurrentState(bool animate);
    void presentSheet(QWidget* view);
    void dismissSheet();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggleSheet(bool show);
    void setOverlay(QWidget* view);

    std::shared_ptr<CollectionEntitiesProvider> provider_;
    CollectionView* collectionView_;
    CollectionViewDataSource dataSource_;
    SheetContainer* sheet_ = nullptr;
};

} // namespace mavrel::ui
