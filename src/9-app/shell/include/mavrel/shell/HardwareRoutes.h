#pragma once
// The hardware pages of the dashboard, cooling, battery, storage and graphics routes and their detail pages.
#include "mavrel/shell/Router.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mavrel::pages {
class HardwarePages;
class LiveHardwareSource;
} // namespace mavrel::pages

namespace mavrel::shell {

class AppCoordinator;
class PageRegistry;

// The hardware pages of one application: they read its report histories through one live source, made when a
// page first needs it, and open their detail pages through its router.
class HardwareRoutes {
public:
    explicit HardwareRoutes(AppCoordinator& app);
    ~HardwareRoutes();
    // Gives `registry` the factories of these routes; its owner clears them before this object goes.
    void registerPages(PageRegistry& registry);
    QWidget* page(AppRoute route);
    QWidget* subPage(const SubRoute& route);
    // The page `make` builds, or a holder saying the hardware is being read until the start-up block is done, so
    // a page opened early never blocks on a slow device.
    QWidget* whenServicesReady(const QString& title, std::function<QWidget*()> make);
    // The owner of the disk benchmark tells the hardware pages which drive is under test (none when the run ends
    // or is aborted), so the drive's card carries its "Benchmarking…" badge.
    void setBenchmarkingDrive(const std::optional<QString>& driveId);

private:
    pages::LiveHardwareSource& liveSource();
    pages::HardwarePages& pages();

    AppCoordinator& app_;
    std::unique_ptr<pages::LiveHardwareSource> source_;
    std::unique_ptr<pages::HardwarePages> pages_;
};

} // namespace mavrel::shell
