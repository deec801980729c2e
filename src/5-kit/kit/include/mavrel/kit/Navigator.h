#pragma once
// Observable ordered route lists. Every operation that stores publishes once (also when the list is unchanged);
// a new subscriber gets the current list at once. Subscribers hear a change before it can be read back.
#include "mavrel/kit/Route.h"
#include "tolvane/Reactive.h"

#include <optional>
#include <vector>

namespace mavrel::kit {

using RouteList = std::vector<Route>;

class Navigator {
public:
    explicit Navigator(RouteList initialRoutes = {}) : routes_(std::move(initialRoutes)) {}
    virtual ~Navigator() = default;
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    RouteList routes() const { return routes_.value(); }
    tolvane::Publisher<RouteList> routesPublisher() const { return routes_.publisher(); }

protected:
    void store(RouteList list) { routes_.set(std::move(list)); }

private:
    tolvane::Published<RouteList> routes_;
};

// Editing at any position.
class CollectionNavigator : public Navigator {
public:
    using Navigator::Navigator;
    void setRoutes(RouteList routes) { store(std::move(routes)); }
    void insert(const Route& route, int index);
    void append(const Route& route);
    void replace(int index, const Route& route);
    void remove(int index);
    void remove(const Route& route);
    // Publishes twice: the list without the route, then with it at `to` (`to` equal to the count places it last).
    void move(int from, int to);
    void clear() { store({}); }
};

// First in, first out.
class QueueNavigator : public Navigator {
public:
    using Navigator::Navigator;
    void enqueue(const Route& route);
    void enqueue(const RouteList& routes);
    std::optional<Route> dequeue();
    std::optional<Route> current() const;
    void remove(const Route& route);
    void clear() { store({}); }
    void replaceAll(RouteList routes) { store(std::move(routes)); }
};

// A stack: the first route is the root, the last the current one.
class RootStackNavigator : public Navigator {
public:
    using Navigator::Navigator;
    static RouteList withRoot(const Route& root) { return RouteList{root}; }
    void push(const Route& route);
    void pop();
    void pop(const Route& to);
    // Keeps the first route alone; an empty stack stays empty.
    void popToRoot();
    void setStack(RouteList routes);
    void setRoot(const Route& root);
    // The first route; none on an empty stack.
    std::optional<Route> root() const;
    // The last route of every published non-empty list, without repeats.
    tolvane::Publisher<Route> currentPublisher() const;
};

} // namespace mavrel::kit
