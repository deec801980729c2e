#pragma once
// The registry that turns a route into content. Factories are keyed by the exact route type; each route
// container owns one router. Qt has one kind of content (a widget), but the two registration forms are kept
// apart: a "view" factory is wrapped anew for every controller request, a "controller" factory's widget is
// returned as built.
#include "mavrel/kit/Route.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>

namespace mavrel::kit {

class Toolbar;

class NavigationRouter {
public:
    using Factory = std::function<QWidget*(const Route&)>;
    NavigationRouter();
    virtual ~NavigationRouter() = default;

    // Registers a controller factory for T (the last registration for a type wins) and returns the router.
    template <class T, class F>
    NavigationRouter& navigationDestination(F factory)
    {
        registerFactory(typeid(T), unqualifiedTypeName(typeid(T)), Kind::viewController, typedFactory<T>(std::move(factory)));
        return *this;
    }
    // Registers a view factory for T. Views get the route as their identity.
    template <class T, class F>
    NavigationRouter& navigationViewDestination(F factory)
    {
        registerFactory(typeid(T), unqualifiedTypeName(typeid(T)), Kind::view, typedFactory<T>(std::move(factory)));
        return *this;
    }

    // A view for the route: a controller's widget is wrapped (with the route as identity); an unregistered route
    // gives an empty widget. Never null.
    QWidget* view(const Route& route, QWidget* parent = nullptr) const;
    // A controller for the route: a view factory's widget in a new hosting container on every call; an
    // unregistered route gives an empty placeholder. Never null.
    QWidget* viewController(const Route& route, QWidget* parent = nullptr) const;

    bool hasDestination(std::type_index type) const { return factories_.count(type) != 0; }

private:
    enum class Kind { view, viewController };
    struct Destination {
        Kind kind;
        Factory factory;
    };
    void registerFactory(std::type_index type, const QString& typeName, Kind kind, Factory factory);

    template <class T, class F>
    static Factory typedFactory(F factory)
    {
        return [factory = std::move(factory)](const Route& route) -> QWidget* {
            const T* value = route.get<T>();
            if (!value)
                fatalWrongRoute(unqualifiedTypeName(typeid(T)), route.typeName());
            return factory(*value);
        };
    }
    [[noreturn]] static void fatalWrongRoute(const QString& expected, const QString& got);

    std::unordered_map<std::type_index, Destination> factories_;
};

// Containers the router builds. Both carry the route they were made for as their identity.
class HostingWidget : public QWidget {
    Q_OBJECT
public:
    HostingWidget(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

private:
    QPointer<QWidget> content_;
};

// The identity a view was given for its route, if any.
std::optional<Route> routeIdentity(const QWidget* widget);
void setRouteIdentity(QWidget* widget, const Route& route);

// The kit toolbar attached to a window, held weakly: it never keeps the toolbar alive.
Toolbar* customToolbar(const QWidget* window);
void setCustomToolbar(QWidget* window, Toolbar* toolbar);

} // namespace mavrel::kit
