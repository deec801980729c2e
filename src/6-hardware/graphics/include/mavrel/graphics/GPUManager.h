#pragma once
// The GPU lists: GPUManager follows the machine's graphics processors (sorted by registry id, published on
// the GUI thread); MavrelGPUManager, the application's list (one in its hardware models), turns them into
// GPUDevice descriptions; MonitorServiceGPUObserver keeps the measuring loop's table of GPU facts.
#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel {

enum class FixedMTLDeviceNotificationName { wasAdded, wasRemoved, removalRequested };
namespace fixedMTLDeviceNotificationName {
std::optional<FixedMTLDeviceNotificationName> fromRawValue(const QString& raw);
QString rawValue(FixedMTLDeviceNotificationName name);
} // namespace fixedMTLDeviceNotificationName

// Where the devices come from: the current list, then one call per added or removed device (any thread)
// for as long as the returned token is held.
class GPUDeviceSource {
public:
    using Handler = std::function<void(const GPUDeviceHandle&, const QString& notificationName)>;
    virtual ~GPUDeviceSource() = default;
    virtual std::vector<GPUDeviceHandle> copyAllDevicesWithObserver(Handler handler, std::shared_ptr<void>& token) = 0;

    // The machine's cards (DRM under SystemRoot::current(), followed through udev), named through `names`.
    static std::shared_ptr<GPUDeviceSource> machine(std::shared_ptr<PCIDatabase> names);
};

// A source that tests drive by hand.
class FixedGPUDeviceSource : public GPUDeviceSource {
public:
    explicit FixedGPUDeviceSource(std::vector<GPUDeviceHandle> devices = {});
    std::vector<GPUDeviceHandle> copyAllDevicesWithObserver(Handler handler, std::shared_ptr<void>& token) override;
    void notify(const GPUDeviceHandle& device, const QString& notificationName);

private:
    std::mutex mutex_;
    std::vector<GPUDeviceHandle> devices_;
    std::vector<std::weak_ptr<Handler>> handlers_;
};

class GPUManager {
public:
    // Follows `source` (none: no devices).
    explicit GPUManager(std::shared_ptr<GPUDeviceSource> source);
    virtual ~GPUManager();
    GPUManager(const GPUManager&) = delete;
    GPUManager& operator=(const GPUManager&) = delete;

    // Assigned on the GUI thread only; sorted by registry id, no id twice.
    tolvane::Published<std::vector<GPUDeviceHandle>> devices;
    tolvane::SerialQueue& queue() { return *queue_; }

    // Works out the new list now (from the list of the previous event, so quick events build on each other)
    // and assigns it on the GUI thread.
    void gpuConnectEvent(const std::vector<GPUDeviceHandle>& changedDevices, FixedMTLDeviceNotificationName name);

protected:
    // Runs on the GUI thread after every assignment of `devices`.
    virtual void devicesAssigned(const std::vector<GPUDeviceHandle>&) {}
    void stop(); // detaches from the source and drains the queue; derived destructors call it first

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    std::unique_ptr<tolvane::SerialQueue> queue_;
    std::shared_ptr<void> observerToken_;
    std::mutex eventMutex_;
    std::vector<GPUDeviceHandle> latest_;
};

class MavrelGPUManager : public GPUManager {
public:
    // Describes the devices of `source` with the names of `names`; `machineMemory` for GPUs that share it.
    MavrelGPUManager(std::shared_ptr<GPUDeviceSource> source, std::shared_ptr<PCIDatabase> names, MachineMemory machineMemory = {});
    ~MavrelGPUManager() override;

    // Assigned on the GUI thread only, one GPUDevice per device in the same order.
    tolvane::Published<std::vector<std::shared_ptr<const GPUDevice>>> gpus;
    // The name of the strongest built-in GPU (not low-power first, then most memory); none without one.
    std::optional<QString> primaryGPUName() const;

private:
    std::shared_ptr<PCIDatabase> names_;
    tolvane::CancellableBag cancellables_;
};

// Keeps `propertiesCache.gpus` current on `monitorQueue` (the measuring loop's queue).
class MonitorServiceGPUObserver : public GPUManager {
public:
    MonitorServiceGPUObserver(MonitorServicePropertiesCache& cache, tolvane::SerialQueue& monitorQueue,
                              std::shared_ptr<GPUDeviceSource> source, MachineMemory machineMemory = {});
    // Empties the cache's table on the monitor queue (never while a monitor reads it).
    ~MonitorServiceGPUObserver() override;

protected:
    void devicesAssigned(const std::vector<GPUDeviceHandle>& devices) override;

private:
    MonitorServicePropertiesCache& cache_;
    tolvane::SerialQueue& monitorQueue_;
    MachineMemory machineMemory_;
};

} // namespace mavrel
