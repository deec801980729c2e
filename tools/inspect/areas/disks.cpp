// The disk tree of this machine and one round of the three storage reports.
#include "Inspect.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageServices.h"
#include "mavrel/storagesmart/DriveHealthSmartReader.h"

#include <thread>

using namespace mavrel;
using tolvane::Json;

namespace {
Json summary(const DiskPtr& d)
{
    Json j = {{"id", d->id().toStdString()}, {"kind", d->kind()}, {"role", d->role}};
    tolvane::coding::encodeIfPresent(j, "type", d->type);
    tolvane::coding::encodeIfPresent(j, "name", d->name);
    tolvane::coding::encodeIfPresent(j, "size", d->size);
    tolvane::coding::encodeIfPresent(j, "mountPoint", d->mountPoint);
    if (d->filesystem)
        j["filesystem"] = d->filesystem->dmPersonality;
    if (auto drive = std::dynamic_pointer_cast<Drive>(d)) {
        tolvane::coding::encodeIfPresent(j, "vendor", drive->vendor);
        tolvane::coding::encodeIfPresent(j, "protocol", drive->diskProtocol);
        j["location"] = drive->locationDescription;
    }
    if (!d->children.empty()) {
        Json kids = Json::array();
        for (const auto& c : d->children)
            kids.push_back(summary(c));
        j["children"] = kids;
    }
    return j;
}

Json node(const DiskNode& n)
{
    Json j = {{"id", n.id().toStdString()}};
    if (!n.children.empty()) {
        Json kids = Json::array();
        for (const auto& c : n.children)
            kids.push_back(node(c));
        j["children"] = kids;
    }
    return j;
}
} // namespace

void inspectArea_disks(InspectRegistry& r)
{
    r["disks"] = InspectArea{
        "disk tree, visible tree and the storage reports (argument \"records\": full disk records)",
        [](const QStringList& args) -> Json {
            const auto made = HardwareModels::storageReadAtOnce()();
            StorageManager& manager = *made;

            Json out = Json::object();
            Json drives = Json::array();
            for (const auto& d : manager.drives.value()) {
                if (args.contains(QStringLiteral("records"))) {
                    Json rec;
                    to_json(rec, AnyDisk{d});
                    drives.push_back(rec);
                } else {
                    drives.push_back(summary(d));
                }
            }
            out["drives"] = drives;
            Json visible = Json::array();
            for (const auto& n : manager.visibleDiskTree.value())
                visible.push_back(node(n));
            out["visibleDiskTree"] = visible;
            out["internalCapacity"] = manager.internalCapacityDescription();

            MonitorServicePropertiesCache cache;
            cache.drives = manager.drives.value();
            auto dm = manager.diskManagement();
            StorageStatisticsManager statistics([dm](uint32_t s) { return IOServiceDiskStatistics(*dm, s); },
                                                [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
            statistics.getUpdate(cache);
            cache.empty();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            out["storageStatistics"] = statistics.getEncodedUpdate(cache).value_or(Json());
            StorageUsageManager usage;
            usage.getUpdate(cache);
            usage.waitUntilIdle();
            out["storageUsage"] = usage.getEncodedUpdate(cache).value_or(Json());
            StorageSmartManager smart(dm, makeDriveHealthSmartReader());
            out["storageSmart"] = smart.getEncodedUpdate(cache).value_or(Json());
            return out;
        }};
}
