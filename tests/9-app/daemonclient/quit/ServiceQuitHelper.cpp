// A program that looks after the daemon over the system's service manager as the application does (at start it
// reads the units' state and repairs a missing registration) and quits on SIGTERM as the application does: the
// event loop ends and main returns. service-quit-helper, pointed at a bus by DBUS_SYSTEM_BUS_ADDRESS.
#include "mavrel/daemonclient/DaemonManager.h"

#include "tolvane/QuitOnSignals.h"

#include <QCoreApplication>

#include <csignal>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const tolvane::QuitOnSignals quitting({{SIGTERM, SIGHUP, SIGINT}, QStringLiteral("Quitting on a termination signal.")});
    if (!quitting.installed())
        return 3;
    auto manager = std::make_shared<mavrel::daemonclient::DaemonManager>();
    manager->start();
    return QCoreApplication::exec();
}
