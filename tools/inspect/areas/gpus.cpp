// mavrel-inspect gpus [--root DIR]: the GPUs of this machine (DRM cards with their PCI functions), as the
// program describes them, with one statistics and one usage sample of each.
#include "Inspect.h"

#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/platform/graphics/Graphics.h"

using namespace mavrel;
using tolvane::Json;

namespace {

// Registers a command that describes each DRM card as a JSON object and then takes one statistics
// and one usage sample over the same cards. Each pass of the card loop feeds two consumers: the
// printed object, and a cache entry under the card's registry ID that both monitors are handed
// after the loop. The root argument is applied before the registry provider is registered and the
// card source is built. An empty optional adds no key, so a missing field means the value was not
// found.
template <class T>
void put(Json& j, const char* key, const std::optional<T>& v)
{
    if (v)
        j[key] = *v;
}

} // namespace

void inspectArea_gpus(InspectRegistry& r)
{
    r["gpus"] = InspectArea{
        "graphics processors with PCI names, registry facts and one statistics sample ([--root DIR])",
        [](const QStringList& args) -> Json {
            useRootArgument(args);
            platform::graphics::registerGraphicsRegistryProvider();
            const platform::graphics::GraphicsSource source;
            Json out = Json::object();
            if (!source.hasDrm())
                out["note"] = "No DRM on this machine (/sys/class/drm is absent): no GPU can be listed.";
            MonitorServicePropertiesCache cache;
            HardwareModels hardware;
            // Holds the models by reference and asks for the memory size only when called, so it
            // must not be called after they are gone.
            const MachineMemory memory = [&hardware] { return uint64_t(hardware.machineMemory()); };
            Json gpus = Json::array();
            for (const auto& card : source.cards()) {
                const auto handle = GPUDeviceHandle::fromCard(card, *hardware.pciNames());
                const auto pair = IOServiceGPUProperties(handle.registryID);
                const GPUDevice gpu(handle, pair.accelerator, pair.pciDevice, *hardware.pciNames(), memory);
                Json g = Json::object();
                g["card"] = card.drmName.toStdString();
                g["pciAddress"] = card.pciAddress.toStdString();
                g["driver"] = card.driver.toStdString();
                g["registryID"] = handle.registryID;
                g["name"] = gpu.name;
                put(g, "vendor", gpu.vendor);
                put(g, "family", gpu.family);
                put(g, "subvendor", gpu.subvendor);
                put(g, "subsystem", gpu.subsystem);
                put(g, "revisionId", gpu.revisionId);
                put(g, "vram", gpu.vram);
                put(g, "accelerator", gpu.accelerator);
                put(g, "driverBundle", gpu.driverBundle);
                put(g, "clockMHz", gpu.clockMHz);
                put(g, "memoryClockMHz", gpu.memoryClockMHz);
                put(g, "kind", gpu.kind);
                put(g, "description", gpu.description);
                put(g, "icon", gpu.icon);
                g["audioSupported"] = gpu.audioSupported;
                g["isHeadless"] = gpu.isHeadless;
                g["isLowPower"] = gpu.isLowPower;
                g["isRemovable"] = gpu.isRemovable;
                // Vendor comes first, then device; a card that lacks either number gets no pciIds
                // key.
                if (card.vendorId && card.deviceId)
                    g["pciIds"] = (pciIdText(*card.vendorId) + QLatin1Char(':') + pciIdText(*card.deviceId)).toStdString();
                gpus.push_back(std::move(g));
                // Two cards with the same registry ID would share one entry, the later one
                // replacing the earlier, though both would still be listed.
                cache.gpus[handle.registryID] = std::make_shared<GPUDeviceInfo>(makeGPUDeviceInfo(handle, memory));
            }
            out["gpus"] = gpus;
            // Keeps the note about absent DRM if it was set above; this one covers DRM that is
            // present but has no cards.
            if (gpus.empty() && !out.contains("note"))
                out["note"] = "No GPU: /sys/class/drm lists no card.";
            out["statistics"] = GPUStatisticsMonitor().update(cache);
            out["usage"] = GPUUsageMonitor().update(cache);
            return out;
        }};
}
