/*
 * Adapts the GPU and network managers to the plain device descriptions the monitor works with.
 * Each list maps its manager's publisher, so every delivery becomes a fresh vector of values
 * holding no handle to a card or interface object.
 */
#include "mavrel/monitor/data/MonitorDeviceLists.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/WirelessInterface.h"

namespace mavrel {

MachineGPUList::MachineGPUList(std::shared_ptr<GPUManager> manager) : manager_(std::move(manager)) {}

// The shared pointer made here has no owner behind it: it points at the models' manager but never
// deletes it. Holding a copy, as devices() does, extends no lifetime in this case, so the models
// must outlive the list and its listeners.
MachineGPUList::MachineGPUList(HardwareModels& hardware)
    // The models' own manager: one scan of the cards and one device watcher for the whole program.
    : manager_(std::shared_ptr<GPUManager>(std::shared_ptr<void>(), &hardware.gpus()))
{
}

tolvane::Publisher<std::vector<MonitorGPUDevice>> MachineGPUList::devices() const
{
    // The publisher keeps the manager alive for as long as someone listens.
    auto manager = manager_;
    return manager_->devices.publications().map([manager](const std::vector<GPUDeviceHandle>& handles) {
        std::vector<MonitorGPUDevice> out;
        out.reserve(handles.size());
        for (const auto& handle : handles)
            out.push_back({handle.name, handle.registryID});
        return out;
    });
}

// Keeps a bare pointer; the manager must outlive this list.
MachineNetworkInterfaceList::MachineNetworkInterfaceList(NetworkManager& manager) : manager_(&manager) {}

MonitorNetworkInterface MachineNetworkInterfaceList::describe(const NetworkInterface& itf)
{
    MonitorNetworkInterface out;
    out.bsdName = itf.bsdName();
    out.displayName = itf.displayName();
    out.hardwareDisplayName = itf.hardwareDisplayName();
    out.macAddress = itf.macAddress();
    switch (itf.type()) {
    case NetworkInterfaceType::wifi: out.type = MonitorNetworkInterfaceType::wifi; break;
    case NetworkInterfaceType::ethernet: out.type = MonitorNetworkInterfaceType::ethernet; break;
    case NetworkInterfaceType::bluetooth: out.type = MonitorNetworkInterfaceType::bluetooth; break;
    case NetworkInterfaceType::other: out.type = MonitorNetworkInterfaceType::other; break;
    }
    out.active = itf.active();
    // Looks at all services, so an interface can have a service while activeService stays empty.
    out.hasService = !itf.services().empty();
    if (const auto service = itf.activeService())
        out.activeService = MonitorNetworkService{service->name(), service->addresses(), service->subnetMasks(), service->router(),
                                                  service->publicIP()};
    // Only wireless interfaces have these details. For others the cast gives null and the fields
    // keep their initial values.
    if (const auto* wireless = dynamic_cast<const WirelessInterface*>(&itf)) {
        out.ssid = wireless->ssid();
        out.bssid = wireless->bssid();
        if (const auto& channel = wireless->channel())
            out.channel = channel->description;
        out.mode = localizedName(wireless->mode());
    }
    return out;
}

tolvane::Publisher<std::vector<MonitorNetworkInterface>> MachineNetworkInterfaceList::interfaces() const
{
    return manager_->interfaces.publications().map([](const std::vector<std::shared_ptr<NetworkInterface>>& list) {
        std::vector<MonitorNetworkInterface> out;
        out.reserve(list.size());
        // Null interfaces are skipped, so the result can be shorter than the manager's list.
        for (const auto& itf : list)
            if (itf)
                out.push_back(describe(*itf));
        return out;
    });
}

} // namespace mavrel
