/*
 * Checks whether the disk or GPU a sub-page route names is still among those given, and returns
 * the message to show when it is not.
 */
#include "mavrel/shell/SubPages.h"

#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/storage/DiskClasses.h"

namespace mavrel::shell {

std::optional<QString> missingSubject(const SubRoute& route, const std::map<QString, std::shared_ptr<Disk>>& allDisks,
                                      const std::vector<std::shared_ptr<const GPUDevice>>& gpus)
{
    using K = SubRoute::Kind;
    auto gpuFound = [&] {
        // Null entries are skipped, so a gap in the list never counts as a match.
        for (const auto& g : gpus)
            if (g && g->mtlDeviceID == route.deviceId)
                return true;
        return false;
    };
    switch (route.kind) {
    case K::diskStatistics:
    case K::diskHealth: {
        const auto it = allDisks.find(route.diskIdentifier);
        // An entry that is a disk but not a Drive gets the same answer as an unknown identifier.
        if (it == allDisks.end() || !std::dynamic_pointer_cast<Drive>(it->second))
            return QStringLiteral("Drive not found");
        return std::nullopt;
    }
    case K::diskEntities:
        // Any kind of disk will do here, so no cast.
        if (!allDisks.count(route.diskIdentifier))
            return QStringLiteral("Disk not found");
        return std::nullopt;
    case K::gpuStatistics:
    case K::gpuEntities:
        if (!gpuFound())
            return QStringLiteral("GPU not found");
        return std::nullopt;
    // The other routes are not checked.
    default: return std::nullopt;
    }
}

} // namespace mavrel::shell
