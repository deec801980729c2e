/*
 * Looks under the given root for an "apple," entry in the device tree and, only without one, for
 * an applesmc folder, so it never sets both flags.
 */
#include "mavrel/platform/smc/SmcMachine.h"

#include "mavrel/platform/smc/SmcTransport.h"

#include <QFile>

namespace mavrel::platform {

SmcMachineFlags detectSmcMachineFlags(const SystemRoot& root)
{
    SmcMachineFlags f;
    QFile compatible(root.path(QStringLiteral("/proc/device-tree/compatible")));
    if (compatible.open(QIODevice::ReadOnly) && compatible.read(4096).contains("apple,"))
        f.isAppleCPU = true;
    if (!f.isAppleCPU && findAppleSmcFolder(root.path(QStringLiteral("/sys"))))
        f.isLegacySMC = true;
    return f;
}

} // namespace mavrel::platform
