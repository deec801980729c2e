// The hardware pages behind the sidebar's routes and their detail pages. The pages read the machine through one
// live source, made when the start-up block has made the managers; until then a page says it is starting.
#include "mavrel/shell/Application.h"
#include "mavrel/shell/HardwareRoutes.h"
#include "mavrel/shell/MainWindow.h"

#include "mavrel/pages/HardwarePages.h"

namespace mavrel::shell {

// Keeps only the reference; the source and the pages are built on first use, because the managers
// may not exist yet.
HardwareRoutes::HardwareRoutes(AppCoordinator& app) : app_(app) {}

namespace {
// Routes registered by registerPages(). Each needs a case in page(), otherwise its factory returns
// null and ContentView shows its placeholder.
constexpr AppRoute hardwareRoutes[] = {AppRoute::dashboard, AppRoute::cooling, AppRoute::battery, AppRoute::storage, AppRoute::graphics};
// The same pairing holds with subPage(). The benchmark kind is in neither, so its page has to be
// registered by other code.
constexpr SubRoute::Kind hardwareSubRoutes[] = {SubRoute::Kind::diskHealth, SubRoute::Kind::diskEntities, SubRoute::Kind::diskStatistics,
                                                SubRoute::Kind::gpuStatistics, SubRoute::Kind::gpuEntities};
} // namespace

// Defined here, where the page types are included, so that destroying the owned source and pages
// sees complete types.
HardwareRoutes::~HardwareRoutes() = default;

// Call only once the services are ready, as it reads the application's hardware and histories.
// Page factories ensure this through whenServicesReady(), setBenchmarkingDrive() by its own check.
pages::LiveHardwareSource& HardwareRoutes::liveSource()
{
    // Goes with these routes, before the models and histories it reads; the pages (children of the main window,
    // which may outlive it) hold it weakly.
    if (!source_)
        source_ = std::make_unique<pages::LiveHardwareSource>(app_.hardware(), app_.histories());
    return *source_;
}

// Builds the page maker once and reuses it, so all the hardware pages share one live source and
// one navigator.
pages::HardwarePages& HardwareRoutes::pages()
{
    if (pages_)
        return *pages_;
    pages::PageNavigator nav;
    using K = SubRoute::Kind;
    Router& router = app_.router();
    // A page asks for a detail by identifier and the router does the rest: openDisk("sda") pushes
    // a disk route, ContentView asks the registry, and subPage() ends in pages().disk("sda"). The
    // lambdas keep a reference to the router, which must outlive the pages.
    nav.openDisk = [&router](const QString& id) { router.push(SubRoute::disk(K::diskEntities, id)); };
    nav.openDiskHealth = [&router](const QString& id) { router.push(SubRoute::disk(K::diskHealth, id)); };
    nav.openDiskBenchmark = [&router](const QString& id) { router.push(SubRoute::disk(K::diskBenchmark, id)); };
    nav.openDiskStatistics = [&router](const QString& id) { router.push(SubRoute::disk(K::diskStatistics, id)); };
    nav.openGpu = [&router](uint64_t id) { router.push(SubRoute::gpu(K::gpuEntities, id)); };
    nav.openGpuStatistics = [&router](uint64_t id) { router.push(SubRoute::gpu(K::gpuStatistics, id)); };
    pages_ = std::make_unique<pages::HardwarePages>(liveSource(), nav);
    return *pages_;
}

QWidget* HardwareRoutes::whenServicesReady(const QString& title, std::function<QWidget*()> make)
{
    return app_.whenServicesReady(title, QStringLiteral("Reading the hardware…"), std::move(make));
}

QWidget* HardwareRoutes::page(AppRoute route)
{
    const QString title = appRoute::title(route);
    // pages() is called inside each lambda and not before, since calling it here would build the
    // live source ahead of the managers.
    switch (route) {
    case AppRoute::dashboard: return whenServicesReady(title, [this] { return pages().dashboard(); });
    case AppRoute::cooling: return whenServicesReady(title, [this] { return pages().cooling(); });
    case AppRoute::battery: return whenServicesReady(title, [this] { return pages().battery(); });
    case AppRoute::storage: return whenServicesReady(title, [this] { return pages().storage(); });
    case AppRoute::graphics: return whenServicesReady(title, [this] { return pages().graphics(); });
    default: return nullptr;
    }
}

QWidget* HardwareRoutes::subPage(const SubRoute& route)
{
    using K = SubRoute::Kind;
    // Copied out of the route because the lambdas may run later, when the route passed in could be
    // gone.
    const QString id = route.diskIdentifier;
    const quint64 device = route.deviceId;
    switch (route.kind) {
    case K::diskEntities: return whenServicesReady(id, [this, id] { return pages().disk(id); });
    case K::diskHealth: return whenServicesReady(id, [this, id] { return pages().diskHealth(id); });
    case K::diskStatistics: return whenServicesReady(id, [this, id] { return pages().diskStatistics(id); });
    case K::gpuEntities: return whenServicesReady(QString::number(device), [this, device] { return pages().gpu(device); });
    case K::gpuStatistics: return whenServicesReady(QString::number(device), [this, device] { return pages().gpuStatistics(device); });
    default: return nullptr;
    }
}

// A call before the services are ready is dropped, not remembered; going on would build the live
// source too early.
void HardwareRoutes::setBenchmarkingDrive(const std::optional<QString>& driveId)
{
    if (app_.areServicesReady())
        liveSource().setBenchmarkingDrive(driveId);
}

// The factories capture this object, so the registry must not make hardware pages after it is
// destroyed.
void HardwareRoutes::registerPages(PageRegistry& registry)
{
    for (AppRoute r : hardwareRoutes)
        registry.registerPage(r, [this, r] { return page(r); });
    // One lambda serves all kinds, as subPage() picks the page from the route it is given.
    for (SubRoute::Kind kind : hardwareSubRoutes)
        registry.registerSubPage(kind, [this](const SubRoute& route) { return subPage(route); });
}

} // namespace mavrel::shell
