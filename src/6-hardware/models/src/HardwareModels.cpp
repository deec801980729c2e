/*
 * Fills the bundle's slots on demand: a model's accessor runs builtOnce on its own slot, which
 * calls the supplied maker if there is one and otherwise builds the model for this machine.
 * Building one model may ask for another, as storage and the GPU list do for the PCI names. Such
 * requests have to run one way, since a build that asks for its own slot would wait on itself
 * forever.
 */
#include "mavrel/hardware/HardwareModels.h"

#include "mavrel/graphics/DisplayManager.h"
#include "mavrel/graphics/GPUManager.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

namespace mavrel {

namespace {

// Builds a model the first time it is asked for, on whichever thread asks first.
template <class Slot, class Make>
auto& builtOnce(Slot& slot, const Make& make)
{
    // If make throws, the flag stays unset and the exception reaches the caller, so the next call
    // tries again. A maker behind a unique_ptr slot must not return null, because its accessor
    // dereferences the result.
    std::call_once(slot.once, [&] { slot.value = make(); });
    return slot.value;
}

// Every storage model of the machine names its controllers' makers from the PCI names.
StorageManager::Options withPciNames(StorageManager::Options options, std::shared_ptr<PCIDatabase> names)
{
    // The callback owns a share of the names, so they live as long as any copy of these options.
    options.pciVendorName = [names = std::move(names)](const QString& id) { return names->findVendor(id); };
    return options;
}

} // namespace

HardwareModels::HardwareModels(Makers makers) : makers_(std::move(makers)) {}

// Members go in reverse order: the display and GPU lists before the models they read.
HardwareModels::~HardwareModels() = default;

const SystemInfo& HardwareModels::systemInfo()
{
    return *builtOnce(systemInfo_, [this] {
        if (makers_.systemInfo)
            return makers_.systemInfo();
        // Registry walks and file reads: the start-up queue builds this, never the GUI thread.
        if (tolvane::isMainThread())
            logWarn(QStringLiteral("SystemInfo is being built on the main thread"));
        return SystemInfo::build(SystemPlatform::current());
    });
}

StorageManager& HardwareModels::storage()
{
    return *builtOnce(storage_, [this] {
        if (makers_.storage)
            return makers_.storage();
        return StorageManager::machine(withPciNames({}, pciNames()));
    });
}

std::function<std::unique_ptr<StorageManager>()> HardwareModels::storageReadAtOnce()
{
    return [] {
        // No bundle is captured here, so the maker can outlive one; each call opens its own PCI
        // names.
        auto manager = StorageManager::machine(withPciNames(StorageManager::Options::onDemand(), PCIDatabase::builtIn()));
        manager->processInitialDisks();
        return manager;
    };
}

const std::shared_ptr<SensorManager>& HardwareModels::sensors()
{
    return builtOnce(sensors_, [this] { return makers_.sensors ? makers_.sensors() : SensorManager::create(); });
}

NetworkManager& HardwareModels::network()
{
    return *builtOnce(network_, [this] { return makers_.network ? makers_.network() : NetworkManager::machine(); });
}

Power& HardwareModels::power()
{
    return *builtOnce(power_, [this] { return makers_.power ? makers_.power() : Power::machine(); });
}

const std::shared_ptr<PCIDatabase>& HardwareModels::pciNames()
{
    return builtOnce(pciNames_, [this] { return makers_.pciNames ? makers_.pciNames() : PCIDatabase::builtIn(); });
}

// The first call may build the whole machine description and takes as long as that does.
quint64 HardwareModels::machineMemory() { return systemInfo().ramSize; }

MavrelGPUManager& HardwareModels::gpus()
{
    return *builtOnce(gpus_, [this] {
        if (makers_.gpus)
            return makers_.gpus(*this);
        const auto names = pciNames();
        // The memory size is read through a callback that holds this bundle, so the manager must
        // not call it after the bundle is gone.
        return std::make_unique<MavrelGPUManager>(GPUDeviceSource::machine(names), names,
                                                  [this] { return uint64_t(machineMemory()); });
    });
}

DisplayManager& HardwareModels::displays()
{
    return *builtOnce(displays_, [this] {
        if (makers_.displays)
            return makers_.displays(*this);
        DisplayEnvironment environment;
        // Both callbacks put off systemInfo() until they are called, so filling in the environment
        // does not itself build the description.
        environment.machineManufactureDate = [this] { return systemInfo().manufactureDate; };
        environment.machineHasAppleCPU = [this] { return systemInfo().isAppleCPU; };
        return DisplayManager::machine(std::move(environment));
    });
}

} // namespace mavrel
