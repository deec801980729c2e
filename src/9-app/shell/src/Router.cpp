/*
 * Keeps the page being shown, the entries pushed over it, the open sheet and the set of routes on
 * offer, and announces changes to each by its own signal. State is stored before the signal goes
 * out, so a listener that reads the router back sees the new value. The route functions turn a
 * route into its text, title and icon. Sections are a fixed arrangement, which callers filter by
 * the routes on offer to get the menu.
 */
#include "mavrel/shell/Router.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/system/Power.h"

#include <QTimer>

namespace mavrel::shell {

namespace appRoute {

const std::array<AppRoute, 12>& allCases()
{
    // Lookup by text and the routes on offer both walk this list, so a route missing from it can
    // neither be parsed nor be shown in the menu.
    static const std::array<AppRoute, 12> all{AppRoute::dashboard, AppRoute::monitor,  AppRoute::clean,   AppRoute::trim,
                                              AppRoute::optimizer, AppRoute::uninstaller, AppRoute::storage, AppRoute::battery,
                                              AppRoute::graphics,  AppRoute::cooling,  AppRoute::settings, AppRoute::feedback};
    return all;
}

// The text is also the analytics route id, the sidebar row's identifier and, for most routes, the
// icon's name; changing one changes all of these.
QString rawValue(AppRoute route)
{
    switch (route) {
    case AppRoute::dashboard: return QStringLiteral("dashboard");
    case AppRoute::monitor: return QStringLiteral("monitor");
    case AppRoute::clean: return QStringLiteral("clean");
    case AppRoute::trim: return QStringLiteral("trim");
    case AppRoute::optimizer: return QStringLiteral("optimizer");
    case AppRoute::uninstaller: return QStringLiteral("uninstaller");
    case AppRoute::storage: return QStringLiteral("storage");
    case AppRoute::battery: return QStringLiteral("battery");
    case AppRoute::graphics: return QStringLiteral("graphics");
    case AppRoute::cooling: return QStringLiteral("cooling");
    case AppRoute::settings: return QStringLiteral("settings");
    case AppRoute::feedback: return QStringLiteral("feedback");
    }
    return {};
}

std::optional<AppRoute> fromRawValue(const QString& raw)
{
    // The match is exact, case included: "clean" gives AppRoute::clean, while "Clean" or an empty
    // text gives nullopt.
    for (AppRoute r : allCases())
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

QString title(AppRoute route)
{
    switch (route) {
    case AppRoute::dashboard: return Localized::dashboardTitle();
    case AppRoute::monitor: return Localized::monitorTitle();
    case AppRoute::clean: return Localized::cleanTitle();
    case AppRoute::trim: return Localized::trimTitle();
    case AppRoute::optimizer: return Localized::optimizerTitle();
    case AppRoute::uninstaller: return Localized::uninstallerTitle();
    case AppRoute::storage: return Localized::storageTitle();
    case AppRoute::battery: return Localized::batteryTitle();
    case AppRoute::graphics: return Localized::graphicsTitle();
    case AppRoute::cooling: return Localized::coolingTitle();
    case AppRoute::settings: return Localized::settingsTitle();
    case AppRoute::feedback: return QStringLiteral("Feedback"); // never translated
    }
    return {};
}

QString icon(AppRoute route)
{
    switch (route) {
    case AppRoute::dashboard: return QStringLiteral("dashboard-macbook");
    case AppRoute::optimizer: return QStringLiteral("optimize");
    case AppRoute::feedback: return QStringLiteral("megaphone");
    // The remaining routes have a picture named like their raw value: storage uses "storage".
    default: return rawValue(route);
    }
}

bool iconIsSymbol(AppRoute route) { return route == AppRoute::feedback; }

} // namespace appRoute

Router::Router(BatteryProbe hasBattery, QObject* parent) : QObject(parent), hasBattery_(std::move(hasBattery))
{
    // Fills the routes before anyone can connect to routesChanged, so a new listener must read the
    // first set itself, as the sidebar does.
    updateRoutes();
}

void Router::navigate(AppRoute route)
{
    // The path is left before the new route shows: the pages pushed over the old route are not built again for it.
    route_ = route;
    path_.clear();
    Q_EMIT routeChanged(route);
    Q_EMIT pathChanged();
    kit::Analytics::track(QStringLiteral("route_changed"), kit::AnalyticsProperties{{QStringLiteral("route_id"), appRoute::rawValue(route)}});
}

void Router::push(const PathEntry& entry)
{
    path_.push_back(entry);
    Q_EMIT pathChanged();
}

void Router::pop()
{
    // With nothing pushed there is nothing to take away, and no signal is sent.
    if (path_.empty())
        return;
    path_.pop_back();
    Q_EMIT pathChanged();
}

void Router::present(Sheet sheet)
{
    sheet_ = sheet;
    Q_EMIT sheetChanged();
}

void Router::dismiss()
{
    sheet_.reset();
    Q_EMIT sheetChanged();
}

void Router::updateRoutes()
{
    std::set<AppRoute> kept;
    // An unset probe counts as no battery; it is tested first so that it is never called.
    const bool battery = hasBattery_ && hasBattery_();
    for (AppRoute r : appRoute::allCases())
        if (r != AppRoute::battery || battery)
            kept.insert(r);
    routes_ = std::move(kept);
    // Sent even when the set came out the same; a listener that rebuilds on it compares first.
    Q_EMIT routesChanged();
}

const std::vector<RouteSection>& Router::allSections()
{
    // Built at the first call and then kept, so the captions stay in the language in use at that
    // moment.
    static const std::vector<RouteSection> sections{
        {QStringLiteral("main"), std::nullopt, {AppRoute::dashboard, AppRoute::monitor}},
        {QStringLiteral("utilities"), Localized::utilitiesSection(), {AppRoute::optimizer, AppRoute::uninstaller, AppRoute::clean, AppRoute::trim}},
        {QStringLiteral("hardware"), Localized::hardwareSection(), {AppRoute::storage, AppRoute::graphics, AppRoute::cooling, AppRoute::battery}},
        {QStringLiteral("settings"), std::nullopt, {AppRoute::feedback, AppRoute::settings}},
    };
    return sections;
}

std::vector<RouteSection> Router::visibleSections(const std::set<AppRoute>& available)
{
    std::vector<RouteSection> out;
    for (const auto& s : allSections()) {
        RouteSection copy{s.id, s.title, {}};
        // The order comes from the section, not from the set. Without a battery, hardware keeps
        // storage, graphics and cooling; a section left with no routes is dropped whole.
        for (AppRoute r : s.routes)
            if (available.count(r))
                copy.routes.push_back(r);
        if (!copy.routes.empty())
            out.push_back(std::move(copy));
    }
    return out;
}

} // namespace mavrel::shell
