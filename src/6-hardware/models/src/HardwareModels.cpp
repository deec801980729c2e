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

template <class T, class Make, class Default>
T& builtOnce(std::once_flag& once, T& value, const Make& make, const Default& fallback)
{
    std::call_once(once, [&] { value = make ? make() : fallback(); });
    return value;
}

} // namespace

HardwareModels::HardwareModels(Makers makers) : makers_(std::move(makers)) {}

// Members go in reverse order: the display and GPU lists before the models they read.
HardwareModels::~HardwareModels() = default;

const SystemInfo& HardwareModels::systemInfo()
{
    return *builtOnce(systemInfo_.once, systemInfo_.value, makers_.systemInfo, [] {
        // Registry walks and file reads: the start-up queue builds this, never the GUI thread.
        if (tolvane::isMainThread())
            logWarn(QStringLiteral("SystemInfo is being built on the main thread"));
        return SystemInfo::build(SystemPlatform::current());
    });
}

StorageManager& HardwareModels::storage()
{
    return *builtOnce(storage_.once, storage_.value, makers_.storage, [] { return StorageManager::machine(); });
}

const std::shared_ptr<SensorManager>& HardwareModels::sensors()
{
    return builtOnce(sensors_.once, sensors_.value, makers_.sensors, [] { return SensorManager::create(); });
}

NetworkManager& HardwareModels::network()
{
    return *builtOnce(network_.once, network_.value, makers_.network, [] { return NetworkManager::machine(); });
}

Power& HardwareModels::power()
{
    return *builtOnce(power_.once, power_.value, makers_.power, [] { return Power::machine(); });
}

const std::shared_ptr<PCIDatabase>& HardwareModels::pciNames()
{
    return builtOnce(pciNames_.once, pciNames_.value, makers_.pciNames, [] { return PCIDatabase::builtIn(); });
}

quint64 HardwareModels::machineMemory() { return systemInfo().ramSize; }

MavrelGPUManager& HardwareModels::gpus()
{
    auto make = [this] {
        if (makers_.gpus)
            return makers_.gpus(*this);
        const auto names = pciNames();
        return std::make_unique<MavrelGPUManager>(GPUDeviceSource::machine(names), names,
                                                  [this] { return uint64_t(machineMemory()); });
    };
    std::call_once(gpus_.once, [&] { gpus_.value = make(); });
    return *gpus_.value;
}

DisplayManager& HardwareModels::displays()
{
    auto make = [this] {
        if (makers_.displays)
            return makers_.displays(*this);
        DisplayEnvironment environment;
        environment.machineManufactureDate = [this] { return systemInfo().manufactureDate; };
        environment.machineHasAppleCPU = [this] { return systemInfo().isAppleCPU; };
        return DisplayManager::machine(std::move(environment));
    };
    std::call_once(displays_.once, [&] { displays_.value = make(); });
    return *displays_.value;
}

} // namespace mavrel
