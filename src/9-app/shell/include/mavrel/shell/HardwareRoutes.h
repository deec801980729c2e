#pragma once
// The hardware pages of the dashboard, cooling, battery, storage and graphics routes and their detail pages.
#include "mavrel/shell/Router.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mavrel::shell {

// Gives the content view the factories of these routes.
void registerHardwarePages();
QWidget* hardwarePage(AppRoute route);
QWidget* hardwareSubPage(const SubRoute& route);
// The page `make` builds, or a holder saying the hardware is being read until the start-up block is done, so a
// page opened early never blocks on a slow device.
QWidget* whenServicesReady(const QString& title, std::function<QWidget*()> make);
// The owner of the disk benchmark tells the hardware pages which drive is under test (none when the run ends or
// is aborted), so the drive's card carries its "Benchmarking…" badge.
void setBenchmarkingDrive(const std::optional<QString>& driveId);

} // namespace mavrel::shell
