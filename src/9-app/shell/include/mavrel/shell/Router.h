#pragma once
// The main window's navigation state: the top-level page, the detail pages pushed above it, and the pages
// this machine offers.
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace mavrel::shell {

enum class AppRoute { dashboard, monitor, clean, trim, optimizer, uninstaller, storage, battery, graphics, cooling, settings, feedback };

namespace appRoute {
const std::array<AppRoute, 12>& allCases();
QString rawValue(AppRoute route);
std::optional<AppRoute> fromRawValue(const QString& raw);
QString title(AppRoute route);
// An icon name of the image catalogue, or for feedback a symbol name.
QString icon(AppRoute route);
bool iconIsSymbol(AppRoute route);
} // namespace appRoute

struct SubRoute {
    enum class Kind { cleanResults, uninstallerResults, optimizer, trim, diskBenchmark, diskHealth, diskEntities, gpuStatistics, gpuEntities, diskStatistics };
    Kind kind;
    QString diskIdentifier; // diskBenchmark, diskHealth and diskStatistics (the drive), diskEntities
    quint64 deviceId = 0;   // gpuStatistics, gpuEntities

    static SubRoute plain(Kind k) { return {k, {}, 0}; }
    static SubRoute disk(Kind k, const QString& id) { return {k, id, 0}; }
    static SubRoute gpu(Kind k, quint64 id) { return {k, {}, id}; }
    bool operator==(const SubRoute& o) const { return kind == o.kind && diskIdentifier == o.diskIdentifier && deviceId == o.deviceId; }
};

using PathEntry = std::variant<AppRoute, SubRoute>;
enum class Sheet { onboarding };

struct RouteSection {
    QString id;
    std::optional<QString> title;
    std::vector<AppRoute> routes;
    bool operator==(const RouteSection& o) const { return id == o.id && title == o.title && routes == o.routes; }
};

class Router : public QObject {
    Q_OBJECT
public:
    // Whether this machine has an internal battery; the application's router asks the power model.
    using BatteryProbe = std::function<bool()>;

    explicit Router(BatteryProbe hasBattery, QObject* parent = nullptr);

    AppRoute route() const { return route_; }
    const std::vector<PathEntry>& path() const { return path_; }
    std::optional<Sheet> sheet() const { return sheet_; }
    const std::set<AppRoute>& routes() const { return routes_; }

    void navigate(AppRoute route);
    void push(const PathEntry& entry);
    // The user's back navigation.
    void pop();
    void present(Sheet sheet);
    void dismiss();
    void updateRoutes();

    // The four sidebar sections, and those of them that keep at least one of the given routes.
    static const std::vector<RouteSection>& allSections();
    static std::vector<RouteSection> visibleSections(const std::set<AppRoute>& available);

Q_SIGNALS:
    void routeChanged(mavrel::shell::AppRoute route);
    void pathChanged();
    void sheetChanged();
    void routesChanged();

private:
    BatteryProbe hasBattery_;
    AppRoute route_ = AppRoute::dashboard;
    std::vector<PathEntry> path_;
    std::optional<Sheet> sheet_;
    std::set<AppRoute> routes_;
};

} // namespace mavrel::shell
