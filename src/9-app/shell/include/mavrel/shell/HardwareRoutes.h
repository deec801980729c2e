#pragma once
// The hardware pages of the dashboard, cooling, battery, storage and graphics routes and their detail pages.
#include "mavrel/shell/Router.h"

class QWidget;

namespace mavrel::shell {

// Gives the content view the factories of these routes.
void registerHardwarePages();
QWidget* hardwarePage(AppRoute route);
QWidget* hardwareSubPage(const SubRoute& route);

} // namespace mavrel::shell
