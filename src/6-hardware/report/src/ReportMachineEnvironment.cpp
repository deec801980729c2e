// The running machine's models, as the report collector reads them.
#include "mavrel/report/SystemReportCollector.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/WirelessInterface.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageServices.h"
#include "mavrel/storagesmart/DriveHealthSmartReader.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemPlatform.h"

#include <cmath>

namespace mavrel::report {

namespace {

// Readings are joined to the sensor lists by key, temperatures first and fans after them. A sensor
// without a reading, or a fan whose speed is unknown, is left out rather than shown as zero. A
// missing or unloaded manager gives an empty list. Temperatures are cut toward zero to whole
// degrees, so 47.9 is reported as 47.
std::vector<SystemReport::ThermalInfo::Sensor> machineSensors(const std::shared_ptr<SensorManager>& manager)
{
    using Sensor = SystemReport::ThermalInfo::Sensor;
    std::vector<Sensor> out;
    if (!manager || !manager->isLoaded())
        return out;
    const auto temperatures = manager->getTemperatureSensorReadings();
    for (const auto& [key, sensor] : manager->temperatureSensors())
        if (auto it = temperatures.find(key); it != temperatures.end())
            out.push_back({key, sensor.localizedName(), std::trunc(it->second), QStringLiteral("°C"), Sensor::SensorType::temperature});
    const auto fans = manager->getFanSensorReadings();
    for (const auto& fan : manager->fanDevices())
        if (auto it = fans.find(fan.id); it != fans.end() && it->second.currentRpm)
            out.push_back({fan.id, fan.name, double(*it->second.currentRpm), QStringLiteral("RPM"), Sensor::SensorType::fan});
    return out;
}

// The search stops at the first wireless interface, so a second adapter is not reported. One that
// is powered off still gives a record, with enabled false; nullopt means that the machine has no
// wireless interface.
std::optional<SystemReport::NetworkInfo::WiFiInfo> machineWiFi(NetworkManager& network)
{
    for (const auto& iface : network.interfaces.value()) {
        const auto wireless = std::dynamic_pointer_cast<WirelessInterface>(iface);
        if (!wireless)
            continue;
        SystemReport::NetworkInfo::WiFiInfo w;
        w.enabled = wireless->isPowered();
        w.interfaceName = wireless->bsdName();
        w.hardwareAddress = wireless->macAddress();
        w.ssid = wireless->ssid();
        w.bssid = wireless->bssid();
        if (wireless->channel())
            w.channel = wireless->channel()->number;
        // Signal figures need both a handle and a reading. If either is missing, rssi, noise and
        // txRate keep their defaults while the rest of the record stands.
        if (const auto& handle = wireless->wifiInterface())
            if (const auto signal = handle->signal()) {
                w.rssi = signal->rssi;
                w.noise = signal->noise;
                w.txRate = signal->transmitRate;
            }
        return w;
    }
    return std::nullopt;
}

std::vector<SystemReport::ProcessorInfo::GPUInfo> machineGPUs(MavrelGPUManager& gpus)
{
    std::vector<SystemReport::ProcessorInfo::GPUInfo> out;
    for (const auto& gpu : gpus.gpus.value()) {
        if (!gpu)
            continue;
        SystemReport::ProcessorInfo::GPUInfo g;
        g.name = gpu->name;
        g.vendor = gpu->vendor;
        g.deviceID = gpu->partID;
        // The source count is unsigned and the report's is signed. A figure above the signed
        // maximum is left unset, since the cast would turn it negative.
        if (gpu->vram && *gpu->vram <= uint64_t(std::numeric_limits<qint64>::max()))
            g.vram = qint64(*gpu->vram);
        out.push_back(std::move(g));
    }
    return out;
}

} // namespace

// The closures read the machine when the collector calls them, not here. Those that capture
// hardware hold a reference, and systemInfo is a plain pointer into it, so hardware must outlive
// the returned environment. The ones that need the system root carry their own copy.
ReportEnvironment machineReportEnvironment(HardwareModels& hardware)
{
    ReportEnvironment env;
    env.root = platform::SystemRoot::current();
    env.systemInfo = &hardware.systemInfo();
    env.platform = std::make_shared<SystemPlatform>(SystemPlatform::current());
    env.battery = [&hardware] { return hardware.power().battery.value(); };
    env.powerSources = [root = env.root] { return machinePowerSources(root); };
    env.gpus = [&hardware] { return machineGPUs(hardware.gpus()); };
    env.drives = [&hardware] { return hardware.storage().drives.value(); };
    env.smartReports = [&hardware](const std::vector<std::shared_ptr<Drive>>& drives) {
        std::map<QString, tolvane::Json> reports;
        // Without disk management no drive can be asked, so the map comes back empty. A drive that
        // is absent from the map has no health data.
        const auto dm = hardware.storage().diskManagement();
        if (!dm)
            return reports;
        const auto reader = makeDriveHealthSmartReader();
        for (const auto& drive : drives) {
            if (!drive)
                continue;
            try {
                // The right side is evaluated before the map is indexed, so a read that throws
                // leaves no empty entry behind for that drive.
                reports[drive->id()] = StorageSmartManager::getSmartData(*drive, *dm, *reader);
            } catch (const std::exception&) {
                // No health data for this drive: its other figures are still reported.
            }
        }
        return reports;
    };
    env.volumes = [root = env.root] { return machineVolumes(root); };
    env.volumeSpace = [](const QString& mountPoint) -> std::optional<DiskSpace> {
        // Two steps can fail: the measurement, and the working out of space from its figures. Both
        // give nullopt to the caller.
        const auto figures = StorageUsageManager::measureVolume(mountPoint);
        return figures ? StorageUsageManager::volumeSpace(*figures) : std::nullopt;
    };
    env.sensors = [&hardware] { return machineSensors(hardware.sensors()); };
    env.wifi = [&hardware] { return machineWiFi(hardware.network()); };
    return env;
}

} // namespace mavrel::report
