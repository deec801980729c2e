#pragma once
// The hardware pages of the dashboard, cooling, battery, storage and graphics routes and their detail pages.
#include "mavrel/shell/Router.h"

#include <QString>

#include <optional>

class QWidget;

namespace mavrel::shell {

// Gives the content view the factories of these routes.
void registerHardwarePages();
QWidget* hardwarePage(AppRoute route);
QWidget* hardwareSubPage(const SubRoute& route);
// The owner of the disk benchmark tells the hardware pages which drive is under test (none when the run ends or
// is aborted), so the drive's card carries its "Benchmarking…" badge.
void setBenchmarkingDrive(const std::optional<QString>& driveId);

} // namespace mavrel::shell
