#include "mavrel/kit/SplitNavigation.h"

#include <QVBoxLayout>

#include <unordered_set>

namespace mavrel::kit {

SplitViewController::SplitViewController(CollectionNavigator& navigator, NavigationRouter& router, tolvane::Scheduler& scheduler,
                                         QWidget* parent)
    : QWidget(parent), navigator_(navigator), router_(router), splitter_(new QSplitter(Qt::Horizontal, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->setChildrenCollapsible(false);
    std::weak_ptr<bool> alive = alive_;
    tolvane::Scheduler* s = &scheduler;
    navigator_.routesPublisher()
        .sink([this, alive, s](const RouteList& list) {
            s->schedule(0, [this, alive, list] {
                if (alive.lock())
                    apply(list);
            });
        })
        .store(cancellables_);
}

SplitViewController::~SplitViewController()
{
    *alive_ = false;
}

QWidget* SplitViewController::pane(const Route& route) const
{
    auto it = routeToItem_.find(route);
    return it == routeToItem_.end() ? nullptr : it->second;
}

QList<QWidget*> SplitViewController::panes() const
{
    QList<QWidget*> out;
    for (int i = 0; i < splitter_->count(); ++i)
        out.push_back(splitter_->widget(i));
    return out;
}

QWidget* SplitViewController::buildPane(const Route& route, int position)
{
    QWidget* controller = router_.viewController(route);
    controller->setMinimumWidth(minimumThickness);
    controller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (position == 0)
        controller->setMaximumWidth(firstPaneMaximumThickness);
    return controller;
}

void SplitViewController::apply(const RouteList& input)
{
    if (input == currentRoutes_)
        return;
    currentRoutes_ = input;
    // One pane per distinct route, in the order of first occurrence.
    RouteList routes;
    std::unordered_set<Route> seen;
    for (const auto& r : input)
        if (seen.insert(r).second)
            routes.push_back(r);

    for (auto it = routeToItem_.begin(); it != routeToItem_.end();) {
        if (!seen.count(it->first)) {
            it->second->hide();
            it->second->setParent(nullptr);
            it->second->deleteLater();
            it = routeToItem_.erase(it);
        } else {
            ++it;
        }
    }
    for (int j = 0; j < int(routes.size()); ++j) {
        const Route& r = routes[size_t(j)];
        auto it = routeToItem_.find(r);
        if (it != routeToItem_.end()) {
            if (j < splitter_->count() && splitter_->widget(j) != it->second)
                splitter_->insertWidget(j, it->second);
            continue;
        }
        QWidget* pane = buildPane(r, j);
        splitter_->insertWidget(j, pane);
        routeToItem_.emplace(r, pane);
    }
}

SplitViewCoordinator::SplitViewCoordinator(RouteList initialRoutes, Configure configure, tolvane::Scheduler& scheduler)
{
    navigator_ = std::make_unique<CollectionNavigator>(std::move(initialRoutes));
    router_ = std::make_unique<NavigationRouter>();
    if (configure)
        configure(*router_);
    controller_ = new SplitViewController(*navigator_, *router_, scheduler);
}

SplitViewCoordinator::~SplitViewCoordinator()
{
    if (controller_ && !controller_->parent())
        delete controller_.data();
}

} // namespace mavrel::kit
