#include "mavrel/ui/collection/Controllers.h"

#include "mavrel/kit/Views.h"

#include <QVBoxLayout>

namespace mavrel::ui {

using CoordinatorState = CollectionDataSourceCoordinator::State;

CollectionViewController::CollectionViewController(QWidget* parent) : QWidget(parent), collectionView_(new CollectionView(this))
{
    collectionView_->setAllowsMultipleSelection(false);
    collectionView_->setSelectable(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(collectionView_);
}

CollectionViewController::~CollectionViewController() = default;

CollectionDataSourceCoordinator& CollectionViewController::dataSourceCoordinator()
{
    if (!coordinator_)
        coordinator_ = std::make_unique<CollectionDataSourceCoordinator>(collectionView_, CoordinatorState::loading());
    return *coordinator_;
}

void CollectionViewController::setModel(Model model)
{
    model_ = std::move(model);
    if (loaded_)
        updateViewsForCurrentModel();
}

void CollectionViewController::setInteractionState(InteractionState state)
{
    // Neither the search string nor the refresh state is acted on.
    interactionState_ = std::move(state);
}

void CollectionViewController::setCallbacks(Callbacks callbacks)
{
    callbacks_ = std::move(callbacks);
    auto& c = dataSourceCoordinator().callbacks;
    c.failedView = callbacks_.errorView;
    c.emptyView = callbacks_.emptyView;
}

void CollectionViewController::loadViewIfNeeded()
{
    if (loaded_)
        return;
    loaded_ = true;
    viewDidLoad();
}

void CollectionViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
}

void CollectionViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Section layouts follow a new width.
    if (loaded_)
        collectionView_->invalidateLayout();
}

void CollectionViewController::viewDidLoad()
{
    CollectionViewDataSource& source = dataSourceCoordinator().dataSource();
    switch (settings_.selectionStyle) {
    case SelectionStyle::momentary:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(false);
        source.momentarySelection = true;
        break;
    case SelectionStyle::single:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(false);
        source.momentarySelection = false;
        break;
    case SelectionStyle::multiple:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(true);
        source.momentarySelection = false;
        break;
    case SelectionStyle::none: collectionView_->setSelectable(false); break;
    }
    updateViewsForCurrentModel();
}

CoordinatorState CollectionViewController::stateFor(const Model& model)
{
    if (model.sections)
        return model.sections->empty() ? CoordinatorState::empty() : CoordinatorState::normal();
    if (model.error)
        return CoordinatorState::failed(model.error);
    return CoordinatorState::loading();
}

void CollectionViewController::updateViewsForCurrentModel()
{
    CollectionDataSourceCoordinator& coordinator = dataSourceCoordinator();
    if (model_.sections)
        coordinator.dataSource().updateSections(*model_.sections, false);
    coordinator.setState(stateFor(model_), true);
}

ContentViewController::ContentViewController(QWidget* parent)
    : QWidget(parent), backgroundView_(new kit::VisualEffectView(kit::Material::contentBackground, this))
{
    backgroundView_->blendingMode = kit::BlendingMode::withinWindow;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(backgroundView_);
}

} // namespace mavrel::ui
