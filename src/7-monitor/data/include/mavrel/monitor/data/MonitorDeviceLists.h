#pragma once
// What the widget data reads of the graphics and network models: their device lists, as narrow interfaces over
// the machine's GPU and network managers, with fixture lists for tests and previews.
#include "tolvane/Reactive.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel {

// A graphics processor: its display name (the widget title) and its registry identifier (the key of its readings).
struct MonitorGPUDevice {
    QString name;
    uint64_t registryID = 0;
    bool operator==(const MonitorGPUDevice&) const = default;
};

// The machine's graphics processors in the system's order.
class MonitorGPUList {
public:
    virtual ~MonitorGPUList() = default;
    // The current list on subscription once the devices have been read (nothing before), then every later one,
    // on any thread.
    virtual tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const = 0;
};

// The kinds of network interface, in this order.
enum class MonitorNetworkInterfaceType : uint8_t { wifi, ethernet, bluetooth, other };

// The network service an interface carries.
struct MonitorNetworkService {
    std::optional<QString> name;
    QStringList addresses;
    QStringList subnetMasks;
    std::optional<QString> router;
    std::optional<QString> publicIP;
    bool operator==(const MonitorNetworkService&) const = default;
};

struct MonitorNetworkInterface {
    QString bsdName; // also its identity
    std::optional<QString> displayName;
    std::optional<QString> hardwareDisplayName;
    std::optional<QString> macAddress;
    MonitorNetworkInterfaceType type = MonitorNetworkInterfaceType::other;
    bool active = false;
    // Whether the network model gives the interface a service at all (loopback has none).
    bool hasService = false;
    std::optional<MonitorNetworkService> activeService;
    // Of a Wi-Fi interface: network name, access point, channel description and radio mode name.
    std::optional<QString> ssid;
    std::optional<QString> bssid;
    std::optional<QString> channel;
    std::optional<QString> mode;
    bool operator==(const MonitorNetworkInterface&) const = default;
};

// The machine's network interfaces.
class MonitorNetworkInterfaceList {
public:
    virtual ~MonitorNetworkInterfaceList() = default;
    // The current list on subscription once the devices have been read (nothing before), then every later one,
    // on any thread.
    virtual tolvane::Publisher<std::vector<MonitorNetworkInterface>> interfaces() const = 0;
};

class GPUManager;
class HardwareModels;
class NetworkManager;
class NetworkInterface;

// The GPUs of a GPU manager, or of the GPU manager of `hardware`, which outlives the list (made on the main thread,
// where the manager publishes).
class MachineGPUList final : public MonitorGPUList {
public:
    explicit MachineGPUList(std::shared_ptr<GPUManager> manager);
    explicit MachineGPUList(HardwareModels& hardware);
    tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const override;

private:
    std::shared_ptr<GPUManager> manager_;
};

// The interfaces of a network manager, which outlives the list.
class MachineNetworkInterfaceList final : public MonitorNetworkInterfaceList {
public:
    explicit MachineNetworkInterfaceList(NetworkManager& manager);
    tolvane::Publisher<std::vector<MonitorNetworkInterface>> interfaces() const override;

    static MonitorNetworkInterface describe(const NetworkInterface& interface);

private:
    NetworkManager* manager_;
};

// Lists whose contents a test or a preview sets.
class FixtureGPUList final : public MonitorGPUList {
public:
    explicit FixtureGPUList(std::vector<MonitorGPUDevice> devices = {}) : devices_(std::move(devices)) {}
    tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const override { return devices_.publisher(); }
    void set(std::vector<MonitorGPUDevice> devices) { devices_.set(std::move(devices)); }

private:
    tolvane::Published<std::vector<MonitorGPUDevice>> devices_;
};

class FixtureNetworkInterfaceList final : public MonitorNetworkInterfaceList {
public:
    explicit FixtureNetworkInterfaceList(std::vector<MonitorNetworkInterface> interfaces = {}) : interfaces_(std::move(interfaces)) {}
    tolvane::Publisher<std::vector<MonitorNetworkInterface>> interfaces() const override { return interfaces_.publisher(); }
    void set(std::vector<MonitorNetworkInterface> interfaces) { interfaces_.set(std::move(interfaces)); }

private:
    tolvane::Published<std::vector<MonitorNetworkInterface>> interfaces_;
};

} // namespace mavrel
