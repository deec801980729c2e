#pragma once
// The user's services among the paths chosen for removal. A unit whose file goes is stopped and disabled first on
// the user's session bus, so that nothing keeps running, or starts at the next login, from a file that is gone; a
// unit the service manager would not stop or disable keeps every file of it, with the reason.
#include "mavrel/uninstall/Leftovers.h"

#include <mavrel/optimizer/LaunchItems.h>

#include <atomic>
#include <utility>

namespace mavrel::uninstall {

struct ServicesStopped {
    QStringList remaining; // what is removed next, as usual, in the order given
    QStringList gone; // what the disabling took away already (the links enabling the unit)
    std::vector<std::pair<QString, QString>> failed; // path and why it stays
};

// Stops and disables every unit whose file is among `paths` and passes the uninstaller's rule (its instances
// named by a link among them too), before anything of it is removed. Once `stop` is set nothing more is asked of the service manager and the
// paths left are handed on, for the removal to cancel. Without a service manager a unit's files stay.
ServicesStopped stopRemovedServices(const QStringList& paths, const UninstallPaths& rules, const PackageOwners& owners,
                                    SystemdUnitBackend* services, const std::atomic<bool>& stop);

} // namespace mavrel::uninstall
