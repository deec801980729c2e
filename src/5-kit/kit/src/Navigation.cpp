/*
 * Turns routes into widgets and edits the lists of routes behind collections, queues and stacks.
 * NavigationRouter finds a factory by the route's type and puts the widget in a HostingWidget when
 * the caller asked for the other kind. A widget's route and a window's toolbar are kept on the
 * widget itself, as a property and a child object. Navigator edits take a copy from routes(),
 * change it and pass the whole list to store(), so a refused edit returns before anything is
 * stored.
 */
#include "mavrel/kit/NavigationRouter.h"
#include "mavrel/kit/Navigator.h"
#include "mavrel/kit/StackNavigation.h"

#include "tolvane/Log.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace mavrel::kit {

QString unqualifiedTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled.get()) : QString::fromUtf8(type.name());
    // Drop namespaces outside any template arguments.
    int depth = 0;
    // Each "::" outside angle brackets moves the cut behind it: "mavrel::kit::Box<a::B>" cuts at
    // 8, then at 13, and yields "Box<a::B>".
    int cut = 0;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            --depth;
        else if (depth == 0 && c == u':' && i + 1 < name.size() && name[i + 1] == u':')
            cut = i + 2;
    }
    return name.mid(cut);
}

// ----- Router -----------------------------------------------------------------------------------------------

NavigationRouter::NavigationRouter()
{
    registerLogEmoji(QStringLiteral("🧭"));
    logDebug(QStringLiteral("Initialized NavigationRouter"));
}

void NavigationRouter::registerFactory(std::type_index type, const QString& typeName, Kind kind, Factory factory)
{
    // Registering a type again replaces its earlier factory.
    factories_.insert_or_assign(type, Destination{kind, std::move(factory)});
    logDebug((kind == Kind::viewController ? QStringLiteral("Registered ViewController destination for ")
                                           : QStringLiteral("Registered View destination for "))
             + typeName);
}

void NavigationRouter::fatalWrongRoute(const QString& expected, const QString& got)
{
    qFatal("Router expected route of type %s, got %s", qPrintable(expected), qPrintable(got));
}

QWidget* NavigationRouter::view(const Route& route, QWidget* parent) const
{
    auto it = factories_.find(route.type());
    // An unknown route yields a blank widget and a warning, so the caller can carry on.
    if (it == factories_.end()) {
        logWarn(QStringLiteral("Attempting to present unregistered route: ") + route.description());
        return new QWidget(parent);
    }
    if (it->second.kind == Kind::viewController) {
        logDebug(QStringLiteral("Resolved ViewController for route ") + route.description() + QStringLiteral(", wrapping in AnyView"));
        auto* wrapper = new HostingWidget(it->second.factory(route), parent);
        // The identity goes on the wrapper because that is the widget the caller receives.
        setRouteIdentity(wrapper, route);
        return wrapper;
    }
    logDebug(QStringLiteral("Resolved view for route ") + route.description());
    QWidget* view = it->second.factory(route);
    setRouteIdentity(view, route);
    if (parent)
        view->setParent(parent);
    return view;
}

// The mirror of view(): here a plain view is the kind that gets wrapped, and a controller is
// returned as the factory made it.
QWidget* NavigationRouter::viewController(const Route& route, QWidget* parent) const
{
    auto it = factories_.find(route.type());
    if (it == factories_.end()) {
        logWarn(QStringLiteral("Attempting to present unregistered route: ") + route.description());
        return new QWidget(parent);
    }
    if (it->second.kind == Kind::viewController) {
        logDebug(QStringLiteral("Resolved ViewController for route ") + route.description());
        QWidget* controller = it->second.factory(route);
        if (parent)
            controller->setParent(parent);
        return controller;
    }
    logDebug(QStringLiteral("Resolved View for route ") + route.description() + QStringLiteral(", wrapping in NSHostingController"));
    QWidget* view = it->second.factory(route);
    // The identity goes on the view itself and not on the HostingWidget around it, unlike in
    // view().
    setRouteIdentity(view, route);
    return new HostingWidget(view, parent);
}

HostingWidget::HostingWidget(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the content to the layout makes this widget its parent, so the content is deleted
    // along with it.
    if (content)
        layout->addWidget(content);
}

QSize HostingWidget::sizeHint() const
{
    return content_ ? content_->sizeHint() : QWidget::sizeHint();
}

namespace {
constexpr const char* identityProperty = "mavrelRouteIdentity";
// Held through a shared_ptr, which can be default-constructed and copied as QVariant needs,
// whatever Route itself allows.
struct RouteBox {
    Route route;
};
} // namespace
} // namespace mavrel::kit

// This macro must stand outside any namespace, so mavrel::kit is closed before it and reopened
// after.
Q_DECLARE_METATYPE(std::shared_ptr<mavrel::kit::RouteBox>)

namespace mavrel::kit {

std::optional<Route> routeIdentity(const QWidget* widget)
{
    if (!widget)
        return std::nullopt;
    const QVariant v = widget->property(identityProperty);
    // A widget that was never given a route returns an invalid variant, which ends here.
    if (!v.canConvert<std::shared_ptr<RouteBox>>())
        return std::nullopt;
    auto box = v.value<std::shared_ptr<RouteBox>>();
    if (!box)
        return std::nullopt;
    return box->route;
}

void setRouteIdentity(QWidget* widget, const Route& route)
{
    if (widget)
        widget->setProperty(identityProperty, QVariant::fromValue(std::make_shared<RouteBox>(RouteBox{route})));
}

namespace {
// Child object of a window that refers to its toolbar weakly.
class ToolbarLink : public QObject {
public:
    explicit ToolbarLink(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("mavrelCustomToolbarLink")); }
    // Reads as null once the toolbar is destroyed. The window owns the link but not the toolbar.
    QPointer<Toolbar> toolbar;
};
ToolbarLink* linkOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (QObject* child : window->children())
        if (auto* link = dynamic_cast<ToolbarLink*>(child))
            return link;
    return nullptr;
}
} // namespace

Toolbar* customToolbar(const QWidget* window)
{
    auto* link = linkOf(window);
    return link ? link->toolbar.data() : nullptr;
}

void setCustomToolbar(QWidget* window, Toolbar* toolbar)
{
    if (!window)
        return;
    auto* link = linkOf(window);
    if (!toolbar) {
        // Deleting the link also takes it out of the window's children, so customToolbar then
        // returns null.
        delete link;
        return;
    }
    if (!link)
        link = new ToolbarLink(window);
    link->toolbar = toolbar;
}

// ----- Navigators -------------------------------------------------------------------------------------------

void CollectionNavigator::insert(const Route& route, int index)
{
    auto list = routes();
    // An index equal to the size is allowed and appends; replace and remove refuse it.
    if (index < 0 || index > int(list.size()))
        return;
    list.insert(list.begin() + index, route);
    store(std::move(list));
}

void CollectionNavigator::append(const Route& route)
{
    auto list = routes();
    list.push_back(route);
    store(std::move(list));
}

void CollectionNavigator::replace(int index, const Route& route)
{
    auto list = routes();
    if (index < 0 || index >= int(list.size()))
        return;
    list[size_t(index)] = route;
    store(std::move(list));
}

void CollectionNavigator::remove(int index)
{
    auto list = routes();
    if (index < 0 || index >= int(list.size()))
        return;
    list.erase(list.begin() + index);
    store(std::move(list));
}

void CollectionNavigator::remove(const Route& route)
{
    auto list = routes();
    // Removes every equal route, and stores the list even when none matched.
    std::erase(list, route);
    store(std::move(list));
}

// `to` counts in the list after the removal: in A, B, C, move(0, 2) first leaves B, C and then
// gives B, C, A. move(0, 3) is limited to 2 and gives the same.
void CollectionNavigator::move(int from, int to)
{
    auto list = routes();
    if (from < 0 || from >= int(list.size()))
        return;
    if (to < 0 || to > int(list.size()))
        return;
    Route moved = list[size_t(from)];
    list.erase(list.begin() + from);
    // Stored once without the route and again with it in place. The list is still needed here, so
    // it is copied and not moved.
    store(list);
    // `to` equal to the old count lies past the end of the shortened list: the route goes last.
    const int at = std::min(to, int(list.size()));
    list.insert(list.begin() + at, moved);
    store(std::move(list));
}

void QueueNavigator::enqueue(const Route& route)
{
    auto list = routes();
    if (std::find(list.begin(), list.end(), route) != list.end())
        return;
    list.push_back(route);
    store(std::move(list));
}

void QueueNavigator::enqueue(const RouteList& routesToAdd)
{
    const auto before = routes();
    auto list = before;
    for (const auto& r : routesToAdd)
        if (std::find(before.begin(), before.end(), r) == before.end())
            list.push_back(r);
    store(std::move(list));
}

std::optional<Route> QueueNavigator::dequeue()
{
    auto list = routes();
    if (list.empty())
        return std::nullopt;
    Route first = list.front();
    list.erase(list.begin());
    store(std::move(list));
    return first;
}

std::optional<Route> QueueNavigator::current() const
{
    auto list = routes();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

void QueueNavigator::remove(const Route& route)
{
    auto list = routes();
    std::erase(list, route);
    store(std::move(list));
}

void RootStackNavigator::push(const Route& route)
{
    auto list = routes();
    list.push_back(route);
    store(std::move(list));
}

void RootStackNavigator::pop()
{
    auto list = routes();
    // The root stays: a stack of one or none is left alone.
    if (list.size() <= 1)
        return;
    list.pop_back();
    store(std::move(list));
}

// Searches from the top, so the nearest match counts: in A, B, A, C, pop(A) gives A, B, A. base()
// of the reverse iterator points just after the match, which therefore stays. A missing route, or
// one already on top, changes nothing.
void RootStackNavigator::pop(const Route& to)
{
    auto list = routes();
    auto it = std::find(list.rbegin(), list.rend(), to);
    if (it == list.rend() || it == list.rbegin())
        return;
    list.erase(it.base(), list.end());
    store(std::move(list));
}

void RootStackNavigator::popToRoot()
{
    auto list = routes();
    if (list.empty())
        return;
    store(RouteList{list.front()});
}

void RootStackNavigator::setStack(RouteList list)
{
    // An empty list is refused, so this cannot clear the stack.
    if (list.empty())
        return;
    store(std::move(list));
}

// Swaps the bottom route and leaves those above it; on an empty stack the route becomes the first.
void RootStackNavigator::setRoot(const Route& root)
{
    auto list = routes();
    if (list.empty())
        list.push_back(root);
    else
        list.front() = root;
    store(std::move(list));
}

std::optional<Route> RootStackNavigator::root() const
{
    auto list = routes();
    if (list.empty())
        return std::nullopt;
    return list.front();
}

tolvane::Publisher<Route> RootStackNavigator::currentPublisher() const
{
    // The filter must come before the map, since back() on an empty list is undefined. A change
    // below the top, such as setRoot under a pushed route, maps to the same route and is dropped
    // as a duplicate.
    return routesPublisher().filter([](const RouteList& l) { return !l.empty(); }).map([](const RouteList& l) { return l.back(); }).removeDuplicates();
}

} // namespace mavrel::kit
