// The hardware pages behind the sidebar's routes and their detail pages. The pages read the machine through one
// live source, made when the start-up block has made the managers; until then a page says it is starting.
#include "mavrel/shell/Application.h"
#include "mavrel/shell/HardwareRoutes.h"
#include "mavrel/shell/MainWindow.h"

#include "mavrel/pages/HardwarePages.h"

#include <QVBoxLayout>

namespace mavrel::shell {

namespace {

pages::LiveHardwareSource& liveSource()
{
    // Lives as long as the application: pages made from it are children of the main window.
    static auto* source = new pages::LiveHardwareSource(AppCoordinator::shared().hardware(), AppCoordinator::shared().histories(), qApp);
    return *source;
}

pages::HardwarePages& hardwarePages()
{
    auto* source = &liveSource();
    pages::PageNavigator nav;
    using K = SubRoute::Kind;
    nav.openDisk = [](const QString& id) { AppCoordinator::shared().router().push(SubRoute::disk(K::diskEntities, id)); };
    nav.openDiskHealth = [](const QString& id) { AppCoordinator::shared().router().push(SubRoute::disk(K::diskHealth, id)); };
    nav.openDiskBenchmark = [](const QString& id) { AppCoordinator::shared().router().push(SubRoute::disk(K::diskBenchmark, id)); };
    nav.openDiskStatistics = [](const QString& id) { AppCoordinator::shared().router().push(SubRoute::disk(K::diskStatistics, id)); };
    nav.openGpu = [](uint64_t id) { AppCoordinator::shared().router().push(SubRoute::gpu(K::gpuEntities, id)); };
    nav.openGpuStatistics = [](uint64_t id) { AppCoordinator::shared().router().push(SubRoute::gpu(K::gpuStatistics, id)); };
    static pages::HardwarePages pagesOfMachine(*source, nav);
    return pagesOfMachine;
}

} // namespace

QWidget* whenServicesReady(const QString& title, std::function<QWidget*()> make)
{
    if (AppCoordinator::shared().areServicesReady())
        return make();
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* waiting = makeEmptyState(title, QStringLiteral("Reading the hardware…"), holder);
    layout->addWidget(waiting);
    QObject::connect(&AppCoordinator::shared(), &AppCoordinator::servicesBecameReady, holder, [layout, waiting, make] {
        delete waiting;
        layout->addWidget(make());
    });
    return holder;
}

QWidget* hardwarePage(AppRoute route)
{
    const QString title = appRoute::title(route);
    switch (route) {
    case AppRoute::dashboard: return whenServicesReady(title, [] { return hardwarePages().dashboard(); });
    case AppRoute::cooling: return whenServicesReady(title, [] { return hardwarePages().cooling(); });
    case AppRoute::battery: return whenServicesReady(title, [] { return hardwarePages().battery(); });
    case AppRoute::storage: return whenServicesReady(title, [] { return hardwarePages().storage(); });
    case AppRoute::graphics: return whenServicesReady(title, [] { return hardwarePages().graphics(); });
    default: return nullptr;
    }
}

QWidget* hardwareSubPage(const SubRoute& route)
{
    using K = SubRoute::Kind;
    const QString id = route.diskIdentifier;
    const quint64 device = route.deviceId;
    switch (route.kind) {
    case K::diskEntities: return whenServicesReady(id, [id] { return hardwarePages().disk(id); });
    case K::diskHealth: return whenServicesReady(id, [id] { return hardwarePages().diskHealth(id); });
    case K::diskStatistics: return whenServicesReady(id, [id] { return hardwarePages().diskStatistics(id); });
    case K::gpuEntities: return whenServicesReady(QString::number(device), [device] { return hardwarePages().gpu(device); });
    case K::gpuStatistics: return whenServicesReady(QString::number(device), [device] { return hardwarePages().gpuStatistics(device); });
    default: return nullptr;
    }
}

void setBenchmarkingDrive(const std::optional<QString>& driveId)
{
    if (AppCoordinator::shared().areServicesReady())
        liveSource().setBenchmarkingDrive(driveId);
}

void registerHardwarePages()
{
    for (AppRoute r : {AppRoute::dashboard, AppRoute::cooling, AppRoute::battery, AppRoute::storage, AppRoute::graphics})
        ContentView::registerPage(r, [r] { return hardwarePage(r); });
    using K = SubRoute::Kind;
    for (K kind : {K::diskHealth, K::diskEntities, K::diskStatistics, K::gpuStatistics, K::gpuEntities})
        ContentView::registerSubPage(kind, hardwareSubPage);
}

} // namespace mavrel::shell
