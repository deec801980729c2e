#pragma once
// The machine's hardware models, one of each, owned by whoever makes the bundle (the application's start-up
// assembly, a tool, a test) and handed to the monitors, panels and pages that read them. Each model is built on
// its first use, by whichever thread asks first while the others wait, so the start-up queue can build them all
// off the GUI thread and a reader that comes early simply waits for its model.
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

namespace mavrel {

class DisplayManager;
class MavrelGPUManager;
class NetworkManager;
class PCIDatabase;
class Power;
class SensorManager;
class StorageManager;
class SystemInfo;

class HardwareModels {
public:
    // How each model is made; an empty maker reads this machine. The GPU list and the display list are made over
    // the bundle (they read the PCI names and the machine's description from it).
    struct Makers {
        std::function<std::unique_ptr<SystemInfo>()> systemInfo;
        std::function<std::unique_ptr<StorageManager>()> storage;
        std::function<std::shared_ptr<SensorManager>()> sensors;
        std::function<std::unique_ptr<NetworkManager>()> network;
        std::function<std::unique_ptr<Power>()> power;
        std::function<std::shared_ptr<PCIDatabase>()> pciNames;
        std::function<std::unique_ptr<MavrelGPUManager>(HardwareModels&)> gpus;
        std::function<std::unique_ptr<DisplayManager>(HardwareModels&)> displays;
    };

    explicit HardwareModels(Makers makers = {});
    ~HardwareModels();
    HardwareModels(const HardwareModels&) = delete;
    HardwareModels& operator=(const HardwareModels&) = delete;

    const SystemInfo& systemInfo();
    StorageManager& storage();
    const std::shared_ptr<SensorManager>& sensors();
    NetworkManager& network();
    Power& power();
    const std::shared_ptr<PCIDatabase>& pciNames();
    MavrelGPUManager& gpus();
    DisplayManager& displays();

    // The machine's memory in bytes, from its description (what a GPU built into the processor shares).
    quint64 machineMemory();

    // A storage maker for a tool without an event loop: the machine's drives are read before the model is
    // handed over, and it publishes on the thread that reads it.
    static std::function<std::unique_ptr<StorageManager>()> storageReadAtOnce();

private:
    template <class T>
    struct Slot {
        std::once_flag once;
        T value;
    };

    Makers makers_;
    Slot<std::unique_ptr<SystemInfo>> systemInfo_;
    Slot<std::unique_ptr<StorageManager>> storage_;
    Slot<std::shared_ptr<SensorManager>> sensors_;
    Slot<std::unique_ptr<NetworkManager>> network_;
    Slot<std::unique_ptr<Power>> power_;
    Slot<std::shared_ptr<PCIDatabase>> pciNames_;
    Slot<std::unique_ptr<MavrelGPUManager>> gpus_;
    Slot<std::unique_ptr<DisplayManager>> displays_;
};

} // namespace mavrel
