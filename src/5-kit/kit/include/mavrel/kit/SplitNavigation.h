#pragma once
// Route-driven split views: each route of a list is a pane, side by side, in list order. Each published list is
// compared with the last one applied; panes are added, removed and reordered to match, never rebuilt for a route
// that stays.
#include "mavrel/kit/NavigationRouter.h"
#include "mavrel/kit/Navigator.h"

#include <QSplitter>
#include <QWidget>

#include <memory>
#include <unordered_map>

namespace mavrel::kit {

class SplitViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumThickness = 200;
    static constexpr int firstPaneMaximumThickness = 200;

    SplitViewController(CollectionNavigator& navigator, NavigationRouter& router,
                        tolvane::Scheduler& scheduler = tolvane::mainScheduler(), QWidget* parent = nullptr);
    ~SplitViewController() override;

    QSplitter* splitter() const { return splitter_; }
    RouteList currentRoutes() const { return currentRoutes_; }
    // The pane showing a route, if any.
    QWidget* pane(const Route& route) const;
    QList<QWidget*> panes() const;

    // Applies a list (a list equal to the last one applied changes nothing). Repeated routes keep one pane, at
    // the position of their first occurrence.
    void apply(const RouteList& routes);

private:
    QWidget* buildPane(const Route& route, int position);

    CollectionNavigator& navigator_;
    NavigationRouter& router_;
    QSplitter* splitter_;
    RouteList currentRoutes_;
    std::unordered_map<Route, QWidget*> routeToItem_;
    tolvane::CancellableBag cancellables_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SplitViewCoordinator {
public:
    using Configure = std::function<void(NavigationRouter&)>;
    explicit SplitViewCoordinator(RouteList initialRoutes = {}, Configure configure = {},
                                  tolvane::Scheduler& scheduler = tolvane::mainScheduler());
    ~SplitViewCoordinator();

    CollectionNavigator& navigator() { return *navigator_; }
    NavigationRouter& router() { return *router_; }
    // Owned by the coordinator until a caller gives it a parent.
    SplitViewController* controller() const { return controller_; }

    void setRoutes(RouteList routes) { navigator_->setRoutes(std::move(routes)); }
    void insert(const Route& route, int index) { navigator_->insert(route, index); }
    void replace(int index, const Route& route) { navigator_->replace(index, route); }
    void append(const Route& route) { navigator_->append(route); }
    void remove(int index) { navigator_->remove(index); }
    void remove(const Route& route) { navigator_->remove(route); }
    void move(int from, int to) { navigator_->move(from, to); }
    void clear() { navigator_->clear(); }

private:
    std::unique_ptr<CollectionNavigator> navigator_;
    std::unique_ptr<NavigationRouter> router_;
    QPointer<SplitViewController> controller_;
};

} // namespace mavrel::kit
